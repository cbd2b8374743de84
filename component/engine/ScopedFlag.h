#pragma once

namespace Vorlane {

// Sets a flag for a scope and gives it back its value from before, on every way out.
class TScopedFlag
{
public:
    explicit TScopedFlag(bool& flag) : FFlag(flag), FSaved(flag) { FFlag = true; }
    ~TScopedFlag() { FFlag = FSaved; }
    TScopedFlag(const TScopedFlag&) = delete;
    TScopedFlag& operator=(const TScopedFlag&) = delete;

private:
    bool& FFlag;
    bool FSaved;
};

} // namespace Vorlane
