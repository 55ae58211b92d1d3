#include "designtime.h"

namespace {
thread_local bool active = false;
}

TDesignTime::TDesignTime() : outer_(active) {
    active = true;
}

TDesignTime::~TDesignTime() {
    active = outer_;
}

bool TDesignTime::Active() {
    return active;
}
