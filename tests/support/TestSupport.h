#pragma once

#include "framework/FieldLayout.h"
#include "framework/MessageBoxes.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

class QPlainTextEdit;

Q_DECLARE_METATYPE(kelvra::LayoutItem)

namespace QTest {
// A layout item as a failed comparison prints it.
template <> inline char* toString(const kelvra::LayoutItem& item)
{
    return qstrdup(qPrintable(QStringLiteral("{caption \"%1\", parameter \"%2\", %3}")
                                  .arg(item.caption, item.parameter, item.checked ? "checked" : "unchecked")));
}
} // namespace QTest

namespace kelvra::test {

// Calls back each time a run lets the GUI process its pending messages: a queued call that queues itself again
// is delivered once per processing.
class MessagePumps : public QObject
{
public:
    explicit MessagePumps(std::function<void(int call)> onPump) : m_onPump(std::move(onPump)) { queue(); }

private:
    void queue()
    {
        QMetaObject::invokeMethod(
            this,
            [this]() {
                m_onPump(m_calls++);
                queue();
            },
            Qt::QueuedConnection);
    }
    std::function<void(int)> m_onPump;
    int m_calls = 0;
};

// A fresh folder that stands in for the executable's folder (settings and layout files) for one test.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    QString path() const; // without a trailing separator
    QString file(const QString& name) const;
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// A database of its own on the test run's PostgreSQL server, copied from the reference database.
class TestDatabase
{
public:
    TestDatabase();
    // Drops the database, so that a test run leaves a server of few databases to stop.
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;
    const QString& name() const { return m_name; }
    // The ODBC connection string a window's edtConnStr would hold.
    const QString& connectionString() const { return m_connStr; }
    // Runs SQL through psql and returns its unaligned, tuples-only output (fields separated by "|").
    QString query(const QString& sql) const;
    // Runs SQL that is expected to fail and returns the server's error message (without "ERROR:" and without
    // context lines); an empty text when the SQL succeeded.
    QString failure(const QString& sql) const;
    static QString serverPort();

private:
    QString m_name;
    QString m_connStr;
};

// Records every message box the code under test would show and answers them.
class ScriptedBoxes final : public MessageBoxes
{
public:
    struct Shown
    {
        QString kind; // "message", "confirm", "error"
        QString text;
    };
    ScriptedBoxes(); // installs itself
    ~ScriptedBoxes() override; // restores the real boxes

    // Answers for the next confirmations, in order; once used up, confirmations answer defaultAnswer.
    QList<bool> answers;
    bool defaultAnswer = true;
    QList<Shown> shown;

    void message(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;

    QStringList texts() const;
    QString last() const { return shown.isEmpty() ? QString() : shown.last().text; }

private:
    MessageBoxes* m_previous;
};

// Customers for the deletion and batch tests: five of the group KURUMSAL, one of TOPTAN, one without a group;
// K1 and K2 carry special code 3 "BÖLGE", K3 and T1 special code 4 "BÖLGE" (the same text under another number).
extern const char* const customersOfGroupsSql;

// The texts of a window's log, each without its leading date, time and " -> ".
QStringList logTexts(const QPlainTextEdit* log);
// The same without the run's closing report (its summary line and the names of the reject files), which the tests
// of the report check on their own.
QStringList runLogTexts(const QPlainTextEdit* log);
// The texts with the figures of time in a summary line (its seconds and lines per second) made "N".
QStringList withTimesAsN(QStringList texts);

} // namespace kelvra::test
