// The Assistant page over a long conversation.
//
// First frame: from creating the Assistant page over a conversation of alternating questions
// and answers, every answer a Markdown text with a heading, a list, a line break and a table of
// four columns and five rows, to its first frame with every message a row; against an empty
// conversation's first frame plus rendering the same bodies with renderAssistantMarkdown.
// Goal: at most 2x.
//
// A new message: with that page open, one more message arrives, once through a new snapshot
// with one message added and once as an offline turn (the question and its reply). The rows
// model must say only what is new (rows inserted, no removal of a message, no reset); the
// page's refresh (the time its followers spend on the state's change signals) is set against
// rendering the new messages' Markdown.
//
// Arguments: the number of messages (default 120) and of runs (default 5); the best run of
// each measure counts.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <boost/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "assistant/assistant_page_rules.h"
#include "assistant/assistant_screen_state.h"
#include "assistant/assistant_state.h"
#include "shell/kit/row_model.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"

using brelt::test::await;
namespace json = boost::json;

namespace {

const QString kFile = QStringLiteral("AssistantScreen.qml");

std::string answerBody(int i) {
    const std::string n = std::to_string(i);
    std::string body = "### Inspection summary " + n +
                       "\n\nThe walk-round found these points:\n\n"
                       "- Fire doors on level " +
                       n +
                       " close on their own\n- Two extinguishers are due a service\n- The ladder log is "
                       "complete\n\nNext visit is booked for Monday.  \nThe report goes to the site lead.\n\n"
                       "| Area | Owner | Due | State |\n|---|---|---|---|\n";
    for (int row = 1; row <= 5; ++row)
        body += "| Zone " + std::to_string(row) + " | Sam Carter | " + std::to_string(row + 2) + " May | " +
                (row % 2 ? "Open" : "Done") + " |\n";
    return body;
}

json::object chat(const std::string& id, const char* role, const std::string& body) {
    return json::object{
        {"id", id}, {"role", role}, {"model", ""}, {"body", body}, {"sentAt", "2026-03-04T14:05:00.000"}};
}

// Questions and answers in turn, `count` in all.
json::array conversation(int count) {
    json::array messages;
    for (int i = 0; i < count; ++i) {
        const std::string id = QStringLiteral("m%1").arg(i).toStdString();
        messages.push_back(
            i % 2 == 0
                ? chat(id, "user", QStringLiteral("What did the inspection %1 find?").arg(i).toStdString())
                : chat(id, "assistant", answerBody(i)));
    }
    return messages;
}

void seedMessages(PellivaneState& state, const json::array& messages) {
    StateSeed::load(state, {{"assistant", messages}});
}

QQuickItem* findItem(QQuickItem* from, const QString& name) {
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
}

// A view of the page in its own window, shown until its first frame with `ready` holding.
struct OpenPage {
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    double seconds = 0;

    OpenPage(QQmlEngine& engine, const QVariantMap& properties,
             const std::function<bool(QQuickItem*)>& ready) {
        window.resize(1280, 800);
        QElapsedTimer clock;
        clock.start();
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Brelt/") + kFile));
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
        if (!root) {
            std::fprintf(stderr, "%s could not be created: %s\n", qPrintable(kFile),
                         qPrintable(component.errorString()));
            std::exit(1);
        }
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(1280, 800));
        bool swapped = false;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { swapped = true; });
        window.show();
        while ((!swapped || !ready(root.get())) && clock.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (swapped && !ready(root.get())) {
                swapped = false;
                window.update();
            }
        }
        if (!ready(root.get())) {
            std::fprintf(stderr, "the page did not become ready\n");
            std::exit(1);
        }
        seconds = clock.nsecsElapsed() / 1e9;
        QObject::disconnect(&window, &QQuickWindow::frameSwapped, &window, nullptr);
    }
    AssistantScreenState* page() const { return root->findChild<AssistantScreenState*>(); }
};

double firstFrame(QQmlEngine& engine, const QVariantMap& properties,
                  const std::function<bool(QQuickItem*)>& ready) {
    return OpenPage(engine, properties, ready).seconds;
}

const assistant_page::MarkdownColours kColours{QStringLiteral("#eef0f3"), QStringLiteral("#3f6fd8"),
                                               QStringLiteral("#c4c7ce")};

// Renders the bodies as the page does, each once.
double renderBodies(const json::array& messages) {
    QElapsedTimer clock;
    clock.start();
    qsizetype length = 0;
    for (const json::value& m : messages) {
        const json::object& o = m.as_object();
        const json::string& body = o.at("body").as_string();
        length +=
            assistant_page::renderAssistantMarkdown(QString::fromUtf8(body.data(), qsizetype(body.size())),
                                                    o.at("role").as_string() == "user", kColours)
                .html.size();
    }
    if (length == 0) std::exit(1);
    return clock.nsecsElapsed() / 1e9;
}

// What the rows model told its views, by the kind of row.
struct RowSignals {
    int messagesInserted = 0;
    int messagesRemoved = 0;
    int runningInserted = 0;
    int runningRemoved = 0;
    int resets = 0;
    int layoutChanges = 0;

    void follow(RowModel* model, QObject* context) {
        const auto count = [model](int first, int last, int& messages, int& running) {
            for (int row = first; row <= last; ++row)
                (model->data(model->index(row), RowModel::IdRole).toString() == u"running" ? running
                                                                                           : messages)++;
        };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, context,
                         [=, this](const QModelIndex&, int first, int last) {
                             count(first, last, messagesInserted, runningInserted);
                         });
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, context,
                         [=, this](const QModelIndex&, int first, int last) {
                             count(first, last, messagesRemoved, runningRemoved);
                         });
        QObject::connect(model, &QAbstractItemModel::modelReset, context, [this] { ++resets; });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, context, [this] { ++layoutChanges; });
    }
};

// The time the page spends on the state's change signals: a span opens in a connection made
// before the page's and closes in one made after it.
struct RefreshClock {
    QElapsedTimer clock;
    bool on = false;
    qint64 nanos = 0;
    int changes = 0;

    void before(PellivaneState& state, QObject* context) {
        QObject::connect(&state, &PellivaneState::areasChanged, context, [this] {
            if (on) clock.start();
        });
    }
    void after(PellivaneState& state, QObject* context) {
        QObject::connect(&state, &PellivaneState::areasChanged, context, [this] {
            if (!on) return;
            nanos += clock.nsecsElapsed();
            ++changes;
        });
    }
    void start() {
        on = true;
        nanos = 0;
        changes = 0;
    }
    double stop() {
        on = false;
        return nanos / 1e9;
    }
};

void printSignals(const char* what, const RowSignals& s, int expectedMessages) {
    const bool clean = s.messagesInserted == expectedMessages && s.messagesRemoved == 0 && s.resets == 0 &&
                       s.layoutChanges == 0 && s.runningInserted == s.runningRemoved;
    std::printf(
        "%s: rows inserted %d message(s) + %d running turn, removed %d message(s) + %d running turn, "
        "resets %d, layout changes %d (expected %d message(s) inserted, none removed, no reset): %s\n",
        what, s.messagesInserted, s.runningInserted, s.messagesRemoved, s.runningRemoved, s.resets,
        s.layoutChanges, expectedMessages, clean ? "ok" : "NOT AS EXPECTED");
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 120;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir home;
    qputenv("APPDATA", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    PellivaneState state;
    await(state.initialise());
    StateSeed::setProfile(state, QStringLiteral("Bench"), QStringLiteral("bench@northfield.example"));
    StateSeed::load(state, {{"assistantPreference", "offline"}});

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const QVariantMap withState = {{QStringLiteral("state"), QVariant::fromValue(&state)}};
    const json::array messages = conversation(count);
    const QString latest = QStringLiteral("assistant-message-m%1").arg(count - 1);
    // Every message is a row and the latest one, at the bottom, has its delegate.
    const auto full = [&](QQuickItem* root) {
        auto* page = root->findChild<AssistantScreenState*>();
        return page && page->messages()->count() == count && findItem(root, latest);
    };
    const auto empty = [](QQuickItem* root) {
        auto* page = root->findChild<AssistantScreenState*>();
        return page && page->messages()->count() == 0;
    };

    // Views compiled once, as in any start.
    seedMessages(state, messages);
    firstFrame(engine, withState, full);
    double page = std::numeric_limits<double>::max(), bare = page, render = page;
    for (int i = 0; i < runs; ++i) {
        seedMessages(state, messages);
        page = std::min(page, firstFrame(engine, withState, full));
        seedMessages(state, json::array{});
        bare = std::min(bare, firstFrame(engine, withState, empty));
        render = std::min(render, renderBodies(messages));
    }
    std::printf(
        "first frame %d messages: %.2f ms, floor %.2f ms (empty conversation %.2f ms + rendering %d bodies "
        "%.2f ms), ratio %.2f (goal <= 2)\n",
        count, page * 1000, (bare + render) * 1000, bare * 1000, count, render * 1000,
        page / (bare + render));

    // ---- One new message with the page open -----------------------------------------------------
    QObject context;
    RefreshClock refresh;
    refresh.before(state, &context);
    seedMessages(state, messages);
    OpenPage open(engine, withState, full);
    refresh.after(state, &context);
    AssistantScreenState* screen = open.page();

    json::array grown = messages;
    grown.push_back(chat("m-new", "user", "And what about the loading bay?"));
    double seeded = std::numeric_limits<double>::max(), seedFloor = seeded;
    RowSignals seedSignals;
    for (int i = 0; i < runs; ++i) {
        seedMessages(state, messages);
        QObject run;
        RowSignals s;
        s.follow(screen->messages(), &run);
        refresh.start();
        seedMessages(state, grown);
        seeded = std::min(seeded, refresh.stop());
        seedSignals = s;
        seedFloor = std::min(seedFloor, renderBodies(json::array{grown.back()}));
    }
    printSignals("one message in a new snapshot", seedSignals, 1);
    std::printf(
        "one message in a new snapshot: refresh %.3f ms, floor (rendering its Markdown) %.3f ms, ratio "
        "%.1f\n",
        seeded * 1000, seedFloor * 1000, seeded / seedFloor);

    double turn = std::numeric_limits<double>::max(), turnFloor = turn;
    RowSignals turnSignals;
    int changes = 0;
    for (int i = 0; i < runs; ++i) {
        seedMessages(state, messages);
        const qsizetype before = state.assistantState().assistantMessages().size();
        QObject run;
        RowSignals s;
        s.follow(screen->messages(), &run);
        refresh.start();
        await(state.assistantState().sendAssistant(QStringLiteral("How many jobs are open?")));
        const double spent = refresh.stop();
        if (spent < turn) {
            turn = spent;
            changes = refresh.changes;
        }
        turnSignals = s;
        const QList<AssistantChatMessage>& now = state.assistantState().assistantMessages();
        json::array added;
        for (qsizetype m = before; m < now.size(); ++m)
            added.push_back(chat(now.at(m).id.toStdString(), now.at(m).role == u"user" ? "user" : "assistant",
                                 now.at(m).body.toStdString()));
        if (added.size() != 2 || screen->messages()->count() != count + 2) {
            std::fprintf(stderr, "the offline turn added %zu messages and the page shows %d rows\n",
                         added.size(), screen->messages()->count());
            return 1;
        }
        turnFloor = std::min(turnFloor, renderBodies(added));
    }
    printSignals("offline turn (question and reply)", turnSignals, 2);
    std::printf(
        "offline turn: page refresh %.3f ms over %d state changes, floor (rendering the 2 new messages' "
        "Markdown) %.3f ms, ratio %.1f\n",
        turn * 1000, changes, turnFloor * 1000, turn / turnFloor);
    return 0;
}
