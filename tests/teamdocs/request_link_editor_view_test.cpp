#include "contacts/request_link_editor.h"
#include "support/qml_harness.h"
#include "support/view_test.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using brelt::test::QmlHarness;
using brelt::test::ViewWindow;

namespace {

const QByteArray kHost = R"(
import QtQuick
import Brelt
Item {
    id: host
    property var links: []
    property bool editable: true
    RequestLinkEditor {
        objectName: "editor"
        width: 420
        links: host.links
        messageText: "Hello"
        editable: host.editable
        onChangeLinks: (next) => host.links = next
    }
}
)";

QVariantList linksOf(QObject* host) { return host->property("links").toList(); }

// The named item, waiting for it to appear; the test stops when it never does.
QQuickItem* need(const ViewWindow& view, const char* name) {
    QQuickItem* item = nullptr;
    if (!QTest::qWaitFor([&] { return (item = view.find(QString::fromLatin1(name))) != nullptr; }, 3000))
        throw std::runtime_error(std::string("no item ") + name);
    return item;
}

}  // namespace

TEST(RequestLinkEditorView, AttachesEditsAndRemovesLinks) {
    QmlHarness qml;
    auto* root = qobject_cast<QQuickItem*>(qml.createFromText(kHost));
    ASSERT_NE(root, nullptr);
    ViewWindow view(root, 700, 700);

    // Attach: an address without a scheme is stored with https:// in front.
    view.click(need(view, "request-add-link"));
    BRELT_WAIT_UNTIL(view.find("request-link-url") && view.find("request-link-url")->isVisible());
    need(view, "request-link-url")->setProperty("text", "Example.com/Brief");
    view.click(need(view, "request-link-save"));
    BRELT_WAIT_EQ(linksOf(root).size(), 1);
    const auto first = linksOf(root).first().value<RequestLink>();
    EXPECT_EQ(first.uri(), "https://example.com/Brief");
    BRELT_WAIT_UNTIL(view.find("request-link-budget") != nullptr);
    EXPECT_EQ(need(view, "request-link-budget")->property("text").toString(),
              RequestLinkRules::budgetLine("Hello", linksOf(root)));

    // A second copy of the same address is refused inside the dialog, which stays open.
    // The dialog goes away once closed.
    BRELT_WAIT_UNTIL(view.find("request-link-url") == nullptr);
    view.click(need(view, "request-add-link"));
    BRELT_WAIT_UNTIL(view.find("request-link-url") && view.find("request-link-url")->isVisible());
    need(view, "request-link-url")->setProperty("text", "https://example.com/Brief");
    view.click(need(view, "request-link-save"));
    BRELT_WAIT_EQ(need(view, "request-link-error")->property("text").toString(),
                  QStringLiteral("That link is already attached."));
    EXPECT_EQ(linksOf(root).size(), 1);
    view.click(need(view, "request-link-cancel"));
    BRELT_WAIT_UNTIL(view.find("request-link-url") == nullptr);

    // Three links: "Add link" is off while each row can still be edited and removed.
    root->setProperty(
        "links", RequestLinkRules::placed(
                     RequestLinkRules::placed(
                         linksOf(root), -1,
                         QVariant::fromValue(RequestLink("b.example.com", {}, RequestLinkKind::image))),
                     -1, QVariant::fromValue(RequestLink("c.example.com", "C", RequestLinkKind::video))));
    BRELT_WAIT_UNTIL(!need(view, "request-add-link")->isEnabled());
    EXPECT_TRUE(need(view, "request-link-edit-2")->isEnabled());
    view.click(need(view, "request-link-remove-1"));  // once the new rows are laid out
    BRELT_WAIT_EQ(linksOf(root).size(), 2);
    EXPECT_EQ(linksOf(root)[1].value<RequestLink>().title(), "C");

    // Disabled while the owner sends: the rows stay, their buttons do not work.
    root->setProperty("editable", false);
    BRELT_WAIT_UNTIL(!need(view, "request-link-remove-0")->isEnabled());
    EXPECT_FALSE(need(view, "request-add-link")->isEnabled());
    EXPECT_FALSE(need(view, "request-link-edit-0")->isEnabled());
}
