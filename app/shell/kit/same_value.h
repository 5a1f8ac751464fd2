#pragma once

// Cheap equality for the caches of the list models: a value that is still the same shared
// text (or list) compares without reading it, which keeps a pass over ten thousand
// unchanged records at a few nanoseconds a record.

#include <QList>
#include <QString>

#include <optional>

inline bool sameValue(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

template <typename T>
bool sameValue(const QList<T>& a, const QList<T>& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

template <typename T>
bool sameValue(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || sameValue(*a, *b);
}

template <typename T>
bool sameValue(const T& a, const T& b) {
    return a == b;
}
