#pragma once

// The span in which a form designer builds controls for the form it edits.
// Labels built inside it are in design mode from their first moment, so that
// nothing they do while being built acts as at run time: a version label's
// construction reads no file.

class TDesignTime {
public:
    TDesignTime();
    ~TDesignTime();
    TDesignTime(const TDesignTime&) = delete;
    TDesignTime& operator=(const TDesignTime&) = delete;

    // Whether a scope is open on this thread.
    [[nodiscard]] static bool Active();

private:
    bool outer_;
};
