#pragma once

#include "VorlaneExport.h"

#include <QRect>

#include <functional>

namespace Vorlane {

// Rectangles are half-open, as the control's arithmetic expects: Right and Bottom are one past
// the last column and row, so Width() is Right - Left.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    static TRect From(const QRect& r) { return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    // Written out rather than defaulted, so the header also compiles as C++17.
    bool operator==(const TRect& o) const
    {
        return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
    }
    bool operator!=(const TRect& o) const { return !(*this == o); }
};

inline TRect Rect(int l, int t, int r, int b)
{
    return TRect{l, t, r, b};
}

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint& o) const { return X == o.X && Y == o.Y; }
    bool operator!=(const TPoint& o) const { return !(*this == o); }
};

// The common base of everything that can be an event's Sender.
class VORLANE_EXPORT TObject
{
public:
    virtual ~TObject();
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

} // namespace Vorlane
