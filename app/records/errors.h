#pragma once

// The three kinds of failure that operations throw. Each carries the finished sentence
// that a screen shows as it stands; `what()` gives the same text in UTF-8.

#include <QString>

#include <exception>
#include <string>

class BreltError : public std::exception {
public:
    explicit BreltError(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// An operation refused in the present state.
class StateError : public BreltError {
public:
    using BreltError::BreltError;
};

// Stored or given data that cannot be read.
class FormatError : public BreltError {
public:
    using BreltError::BreltError;
};

// A file-system failure; `path` names the file concerned where it matters.
class FileSystemError : public BreltError {
public:
    FileSystemError(QString message, QString path = {})
        : BreltError(std::move(message)), path_(std::move(path)) {}
    const QString& path() const noexcept { return path_; }

private:
    QString path_;
};
