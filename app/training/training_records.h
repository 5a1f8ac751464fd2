#pragma once

// A person's own record of training taken outside Brelt, one per learning path, and the date
// and web-address rules that the training pages share. The record is self-declared: nothing
// here verifies it.

#include <QDate>
#include <QString>
#include <QUrl>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>

struct ExternalTrainingRecord {
    QString course;
    QString provider;
    QDate issuedOn;  // local date
    QString reference;
    std::optional<QDate> reviewOn;
    QString verificationUrl;

    friend bool operator==(const ExternalTrainingRecord&, const ExternalTrainingRecord&) = default;
};

// "YYYY-MM-DD"; the year is not padded.
QString trainingDate(const QDate& date);
// The date of a trimmed "dddd-dd-dd" text that names a real day, or none.
std::optional<QDate> parseTrainingDate(const QString& text);
// The parsed http(s) address of the trimmed text; throws FormatError "Enter a full https://
// website address without login credentials." for anything else.
QUrl trainingWebUri(const QString& text);

// Throws FormatError with the sentence of the first rule the record breaks; `today` is the
// local date the completion date may not pass.
void checkTrainingRecord(const ExternalTrainingRecord& record, const QDate& today = QDate::currentDate());

boost::json::object toJson(const ExternalTrainingRecord& record);
// Throws FormatError "Invalid saved training record." for a value it cannot read.
ExternalTrainingRecord trainingRecordFromJson(const boost::json::value& value);
