#pragma once

// The changing state and the logic of the Templates page: the search, the favourites
// filter, the collapsed headings, the selected template and the inspector's tab; the rows of
// the directory; what the inspector shows; and the page's actions (categories, favourites,
// duplicate, delete to Recovery, attachments), which report their outcome as a notice.

#include "shell/kit/row_model.h"
#include "shell/kit/state_follower.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class TemplatesScreenState : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RowModel* directory READ directory CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY viewChanged)
    Q_PROPERTY(bool favouritesOnly READ favouritesOnly WRITE setFavouritesOnly NOTIFY viewChanged)
    Q_PROPERTY(int inspectorTab READ inspectorTab WRITE setInspectorTab NOTIFY viewChanged)
    Q_PROPERTY(bool nothingVisible READ nothingVisible NOTIFY viewChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY viewChanged)
    Q_PROPERTY(QVariant selected READ selectedValue NOTIFY viewChanged)
    Q_PROPERTY(QString transitionKey READ transitionKey NOTIFY viewChanged)
    Q_PROPERTY(bool adding READ adding NOTIFY viewChanged)

public:
    enum Role {
        Kind = RowModel::FirstRole,  // "heading" or "tile"
        Title,
        Count,
        Collapsed,
        Selected,
        Favourite,
        TemplateId,
    };

    explicit TemplatesScreenState(QObject* parent = nullptr);

    RowModel* directory() { return &directory_; }
    QString query() const { return query_; }
    void setQuery(const QString& text);
    bool favouritesOnly() const { return favouritesOnly_; }
    void setFavouritesOnly(bool on);
    int inspectorTab() const { return inspectorTab_; }
    void setInspectorTab(int tab);
    bool nothingVisible() const { return nothingVisible_; }
    // The template shown: the selected one, else the first, else none.
    const JobTemplate* selectedTemplate() const;
    QString selectedId() const;
    QVariantMap selectedFacts() const;
    QVariant selectedValue() const { return selectedFacts(); }
    QString transitionKey() const;
    bool adding() const { return adding_; }
    const QSet<QString>& collapsedCategories() const { return collapsed_; }

    // ---- Directory -------------------------------------------------------------------------
    Q_INVOKABLE void selectTemplate(const QString& id);
    Q_INVOKABLE void toggleCategory(const QString& name);
    Q_INVOKABLE void toggleFavourite(const QString& id);
    // The designer returned a template: it becomes the selection (tab 0).
    Q_INVOKABLE void templateCreated(const QString& id);
    // "New category": adds it, or says "That category already exists."; an added name shows
    // open. Returns whether it was added.
    Q_INVOKABLE bool createCategory(const QString& name);

    // ---- Inspector actions -------------------------------------------------------------------
    Q_INVOKABLE void duplicate(const QString& id);
    Q_INVOKABLE QString deleteQuestion(const QString& id) const;
    Q_INVOKABLE void remove(const QString& id);
    Q_INVOKABLE void addAttachments(const QString& id, QQuickItem* context);
    Q_INVOKABLE void removeAttachment(const QString& id, const QString& itemId);
    Q_INVOKABLE void openAttachment(const QString& itemId);

signals:
    void viewChanged();
    // A transient message for the page's message bar.
    void notice(const QString& text);

protected:
    void recompute(Change::Areas changed) override;

private:
    void relist();
    QCoro::Task<void> runAttach(QString id, QPointer<QQuickItem> context);

    RowModel directory_;
    QString query_;
    bool favouritesOnly_ = false;
    int inspectorTab_ = 0;
    std::optional<QString> selectedId_;
    bool selectionTaken_ = false;
    QSet<QString> collapsed_;
    bool nothingVisible_ = false;
    bool adding_ = false;
};
