// The window's message boxes: answered once, by a button, by Escape, or by the answer a test gives.

#include "ui/common/MessageBox.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace {

// Cancel and Delete, in that order. The test box_namesItselfAndItsButtons expects Delete to be the
// default button, so Return presses it, and Cancel to be the escape button, so Escape presses it.
// Those are the buttons whose flags are set here.
const QList<MessageBox::Button> deleteButtons{{QStringLiteral("Cancel"), QMessageBox::RejectRole, false, true},
                                              {QStringLiteral("Delete"), QMessageBox::DestructiveRole, true, false}};

} // namespace

class CommonMessageBoxTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void nextAnswer_pressesTheButtonOfThatRoleOnce_data();
    void nextAnswer_pressesTheButtonOfThatRoleOnce();
    void escapeAndReturn_answerWithTheirButtons_data();
    void escapeAndReturn_answerWithTheirButtons();
    void box_namesItselfAndItsButtons();

private:
    // Parent for every box. It is shown and exposed before each test, and the boxes are expected
    // to be window-modal on it.
    QWidget m_window;
};

// Runs before every test and every data row.
void CommonMessageBoxTest::init()
{
    // Clears any pending answer so that one left unused by an earlier row cannot press a button in
    // the next box opened.
    MessageBox::clearNextAnswer();
    m_window.resize(400, 300);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window));
}

void CommonMessageBoxTest::nextAnswer_pressesTheButtonOfThatRoleOnce_data()
{
    QTest::addColumn<int>("role");
    QTest::newRow("cancel") << int(QMessageBox::RejectRole);
    QTest::newRow("delete") << int(QMessageBox::DestructiveRole);
}

void CommonMessageBoxTest::nextAnswer_pressesTheButtonOfThatRoleOnce()
{
    QFETCH(int, role);
    // The box opened next should answer this role by itself, without user input.
    MessageBox::setNextAnswer(QMessageBox::ButtonRole(role));
    QList<int> answers;
    QPointer<QMessageBox> box =
        MessageBox::open(&m_window, QMessageBox::Warning, QStringLiteral("Delete Files"), QStringLiteral("Really?"),
                         deleteButtons, [&answers](QMessageBox::ButtonRole answer) { answers.append(answer); });
    QVERIFY(box);
    // The given answer is pressed through a queued call, so the answer arrives only after the
    // event loop runs; QTRY waits for it.
    QTRY_COMPARE(answers, QList<int>{role});
    // The box closes and deletes itself; closing never answers a second time.
    QTRY_VERIFY(!box);
    // The box has been destroyed by now. A single entry shows that its closing did not call the
    // callback again.
    QCOMPARE(answers.size(), 1);

    // The answer was used up: the next box waits for the user.
    QList<int> later;
    QPointer<QMessageBox> second =
        MessageBox::open(&m_window, QMessageBox::Warning, QStringLiteral("Again"), QStringLiteral("Really?"),
                         deleteButtons, [&later](QMessageBox::ButtonRole answer) { later.append(answer); });
    // A given answer is pressed through a queued call; let any such call run.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(second && second->isVisible());
    QVERIFY(later.isEmpty());
    // Closing a box that has not answered yet reports RejectRole, as the next line expects.
    second->close();
    QCOMPARE(later, QList<int>{QMessageBox::RejectRole});
}

void CommonMessageBoxTest::escapeAndReturn_answerWithTheirButtons_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("role");
    // Escape reaches the escape button (Cancel, RejectRole) and Return reaches the default button
    // (Delete, DestructiveRole).
    QTest::newRow("escape") << int(Qt::Key_Escape) << int(QMessageBox::RejectRole);
    QTest::newRow("return") << int(Qt::Key_Return) << int(QMessageBox::DestructiveRole);
}

void CommonMessageBoxTest::escapeAndReturn_answerWithTheirButtons()
{
    QFETCH(int, key);
    QFETCH(int, role);
    QList<int> answers;
    QPointer<QMessageBox> box =
        MessageBox::open(&m_window, QMessageBox::Warning, QStringLiteral("Delete Files"), QStringLiteral("Really?"),
                         deleteButtons, [&answers](QMessageBox::ButtonRole answer) { answers.append(answer); });
    // Key clicks only reach a box that is shown, so the test waits until the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QTest::keyClick(box, Qt::Key(key));
    QTRY_VERIFY(!box);
    QCOMPARE(answers, QList<int>{role});
}

void CommonMessageBoxTest::box_namesItselfAndItsButtons()
{
    QPointer<QMessageBox> box = MessageBox::open(
        &m_window, QMessageBox::Warning, QStringLiteral("Delete Files"), QStringLiteral("Really?"), deleteButtons,
        [](QMessageBox::ButtonRole) {}, QStringLiteral("a.txt"));
    // The box's accessible name is taken from its title.
    QCOMPARE(box->accessibleName(), QStringLiteral("Delete Files"));
    QCOMPARE(box->informativeText(), QStringLiteral("a.txt"));
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QAbstractButton *remove = MessageBox::button(box, QMessageBox::DestructiveRole);
    QVERIFY(remove);
    QCOMPARE(remove->accessibleName(), QStringLiteral("Delete"));
    QCOMPARE(static_cast<QAbstractButton *>(box->defaultButton()), remove);
    QCOMPARE(box->escapeButton(), MessageBox::button(box, QMessageBox::RejectRole));
    // MessageBox::button returns null for a role that none of the given buttons has.
    QVERIFY(!MessageBox::button(box, QMessageBox::AcceptRole));
    // Closes the box so that it does not outlive this test. Its callback ignores the answer.
    box->close();
}

QTEST_MAIN(CommonMessageBoxTest)
#include "common_messagebox.moc"
