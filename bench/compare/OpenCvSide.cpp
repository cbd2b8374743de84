// OpenCV's side: warpAffine (INTER_LINEAR, BORDER_CONSTANT) into the full turned box, resize
// (INTER_LINEAR) and cv::rotate for the quarter turn, on 8-bit four-channel pictures. Each writes
// into an output Mat kept from run to run, as Vorlane's buffers come from its pool of reused
// blocks: OpenCV reuses a Mat of the right size and type instead of allocating.

#include "CompareCommon.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <thread>

namespace {

double Rotate(int side, int threads)
{
    cv::setNumThreads(threads);
    std::vector<uint32_t> words = Compare::MixedWords(side, side, 1);
    const cv::Mat source(side, side, CV_8UC4, words.data());
    int rw, rh;
    Compare::TurnedBox(side, side, 30.0, rw, rh);
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(side / 2.0f, side / 2.0f), 30.0, 1.0);
    m.at<double>(0, 2) += (rw - side) / 2.0;
    m.at<double>(1, 2) += (rh - side) / 2.0;
    cv::Mat out;
    return Compare::MedianMs(side > 4096 ? 3 : Compare::Runs(), [&] {
        cv::warpAffine(source, out, m, cv::Size(rw, rh), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar());
    });
}

double Resize(int from, int to)
{
    cv::setNumThreads(1);
    std::vector<uint32_t> words = Compare::MixedWords(from, from, 2);
    const cv::Mat source(from, from, CV_8UC4, words.data());
    cv::Mat out;
    return Compare::MedianMs(Compare::Runs(),
                             [&] { cv::resize(source, out, cv::Size(to, to), 0, 0, cv::INTER_LINEAR); });
}

double QuarterTurn(int side)
{
    cv::setNumThreads(1);
    std::vector<uint32_t> words = Compare::MixedWords(side, side, 1);
    const cv::Mat source(side, side, CV_8UC4, words.data());
    cv::Mat out;
    return Compare::MedianMs(Compare::Runs(), [&] { cv::rotate(source, out, cv::ROTATE_90_COUNTERCLOCKWISE); });
}

} // namespace

int main(int argc, char** argv)
{
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    if (Compare::Wanted(argc, argv, "rotate2048-1"))
        Compare::Report("rotate2048-1", Rotate(2048, 1));
    if (Compare::Wanted(argc, argv, "rotate2048-all"))
        Compare::Report("rotate2048-all", Rotate(2048, all));
    if (Compare::Wanted(argc, argv, "rotate8192-1"))
        Compare::Report("rotate8192-1", Rotate(8192, 1));
    if (Compare::Wanted(argc, argv, "quarter2048-1"))
        Compare::Report("quarter2048-1", QuarterTurn(2048));
    if (Compare::Wanted(argc, argv, "scale4096to1024-1"))
        Compare::Report("scale4096to1024-1", Resize(4096, 1024));
    if (Compare::Wanted(argc, argv, "scale512to2048-1"))
        Compare::Report("scale512to2048-1", Resize(512, 2048));
    return 0;
}
