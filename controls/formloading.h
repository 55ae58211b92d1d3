#pragma once

// The span in which a form description is applied to freshly built
// controls. Labels built inside it start in the loading state, so property
// writes do not resize them; when the scope ends each of them is told it is
// loaded, in creation order.

#include <QList>
#include <QPointer>

class TCustomLabel;

class TFormLoading {
public:
    TFormLoading();
    ~TFormLoading();
    TFormLoading(const TFormLoading&) = delete;
    TFormLoading& operator=(const TFormLoading&) = delete;

    // The innermost scope on this thread, or null.
    [[nodiscard]] static TFormLoading* Current();
    void Register(TCustomLabel* label);

private:
    TFormLoading* outer_;
    QList<QPointer<TCustomLabel>> labels_;
};
