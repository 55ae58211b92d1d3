#include "formloading.h"

#include "customlabel.h"

namespace {
thread_local TFormLoading* current = nullptr;
}

TFormLoading::TFormLoading() : outer_(current) {
    current = this;
}

TFormLoading::~TFormLoading() {
    current = outer_;
    for (const QPointer<TCustomLabel>& label : labels_) {
        if (label) {
            label->Loaded();
        }
    }
}

TFormLoading* TFormLoading::Current() {
    return current;
}

void TFormLoading::Register(TCustomLabel* label) {
    labels_.append(label);
}
