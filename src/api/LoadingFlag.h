#pragma once

#include <QtGlobal>

#include <functional>

// A published loading flag that several requests may raise. The request that raised it last holds it,
// so an outdated answer lowers it only when no newer request has raised it since.
class LoadingFlag final
{
    Q_DISABLE_COPY_MOVE(LoadingFlag)

public:
    // `publish` writes the flag where it is shown (a property setter, which announces every write).
    explicit LoadingFlag(std::function<void(bool)> publish);

    // A fresh token; tokens only grow over the whole process, so a later request always holds a larger one.
    static quint64 nextToken();

    void raise(quint64 token);
    // Raised by a request that is not a listing (an upload shows the same flag).
    void raise();
    void lower();
    void lowerIfHeldBy(quint64 token);
    quint64 holder() const;

private:
    std::function<void(bool)> m_publish;
    quint64 m_holder = 0;
};
