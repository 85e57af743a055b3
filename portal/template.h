#pragma once
// The portal's page templates: text with {{name}} for a value, {{#name}}...{{/name}} for a list
// (once per row) or a condition (once when true or not empty), {{^name}}...{{/name}} for its
// opposite, and {{>name}} for another template of the folder. Every value is written HTML-escaped:
// there is no form that writes a value as it is, so a supplier's or buyer's text can never
// become markup.
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <memory>
#include <stdexcept>

namespace sup::portal {

class TemplateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The values of a page: texts, flags and lists of further views. A name that a view lacks is
// looked up in the views around it (a row sees the page's values).
class View
{
public:
    View &set(const QString &name, const QString &text);
    View &set(const QString &name, const char *text) { return set(name, QString::fromUtf8(text)); }
    View &flag(const QString &name, bool on);
    View &list(const QString &name, QList<View> rows);

private:
    friend class Templates;
    QHash<QString, QString> m_texts;
    QHash<QString, bool> m_flags;
    QHash<QString, QList<View>> m_lists;
};

// The escaping of every value: & < > " ' written as entities.
QString htmlEscape(const QString &text);

// The templates of a folder (a resource folder such as ":/portal"), read and parsed once.
class Templates
{
public:
    explicit Templates(QString folder);
    ~Templates();
    // Raises TemplateError for a missing template or one that is malformed.
    QString render(const QString &name, const View &view) const;

    struct Node;
    struct Parsed;

private:
    const Parsed &parsed(const QString &name) const;
    void renderNodes(const QList<Node> &nodes, QList<const View *> &scope, QString &out, int depth) const;

    QString m_folder;
    mutable QHash<QString, std::shared_ptr<Parsed>> m_cache;
    mutable std::unique_ptr<QMutex> m_mutex;
};

} // namespace sup::portal
