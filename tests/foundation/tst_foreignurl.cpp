// SPDX-FileCopyrightText: 2026 The Clipmule Sync developers
// SPDX-License-Identifier: MIT

#include "platform/foundation/ForeignUrl.h"
#include "tests/kit/TestCase.h"

#include <QTest>

using namespace clipmule;

namespace {

// Two marks whose order has to be exchanged at every second place.
QString marks(qsizetype count) {
    QString text;
    while (text.size() + 1 < count)
        text += QStringLiteral(u"\u0301\u0316");
    return text.size() < count ? text + QChar(0x0301) : text;
}

QString letters(qsizetype count) {
    return QString(count, u'a');
}

bool isRefused(const QString &text) {
    return urlFromForeignText(text).isEmpty();
}

} // namespace

class ForeignUrlTest final : public kit::TestCase {
    Q_OBJECT

private Q_SLOTS:
    void ordinaryTextsAreWhatQUrlMakesOfThem_data() {
        QTest::addColumn<QString>("text");
        for (const char *text :
             {"http://example.com/a?b#c", "HTTP://user:secret@Example.COM:8080/", "mailto:a@b",
              "file:///tmp/a%20b", "//host/path", "relative/path", "#part", "", "no url at all",
              "http://[fe80::1%25eth0]/", "http://m\xc3\xbcller.example/", "http://h/%zz",
              "a://b://c", "http:/one", "?//x"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }
    void ordinaryTextsAreWhatQUrlMakesOfThem() {
        QFETCH(QString, text);
        QCOMPARE(urlFromForeignText(text), QUrl(text));
        QCOMPARE(urlFromForeignText(text, QUrl::StrictMode), QUrl(text, QUrl::StrictMode));
    }

    void theModeIsTheCallers() {
        const QString text = QStringLiteral("http://host/a b");
        QVERIFY(urlFromForeignText(text).isValid());
        QVERIFY(!urlFromForeignText(text, QUrl::StrictMode).isValid());
    }

    void aWholeTextHas65536Units() {
        const QString start = QStringLiteral("http://h/");
        for (const qsizetype size : {65535, 65536})
            QCOMPARE(urlFromForeignText(start + letters(size - start.size())).path().size(),
                     size - start.size() + 1);
        QVERIFY(isRefused(start + letters(65537 - start.size())));
        QVERIFY(isRefused(letters(65537)));
    }

    void anAuthorityHas255Units_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("alone") << QStringLiteral("ftp://") << QString();
        QTest::newRow("before a path") << QStringLiteral("ftp://") << QStringLiteral("/path");
        QTest::newRow("before a question") << QStringLiteral("ftp://") << QStringLiteral("?q");
        QTest::newRow("before a part") << QStringLiteral("ftp://") << QStringLiteral("#p");
        QTest::newRow("without a scheme") << QStringLiteral("//") << QStringLiteral("/path");
        QTest::newRow("of a file") << QStringLiteral("file://") << QStringLiteral("/path");
    }
    void anAuthorityHas255Units() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        const auto url = [&](qsizetype size) {
            return before + letters(size - 5) + QStringLiteral("@host") + after;
        };
        for (const qsizetype size : {254, 255})
            QCOMPARE(urlFromForeignText(url(size)).userInfo(), letters(size - 5));
        QVERIFY(isRefused(url(256)));
    }

    void anAuthorityHasSixteenMarksInARow() {
        const QString start = QStringLiteral("http://a");
        for (const qsizetype count : {15, 16})
            QCOMPARE(urlFromForeignText(start + marks(count) + QStringLiteral("@b/")).host(),
                     QStringLiteral("b"));
        QVERIFY(isRefused(start + marks(17) + QStringLiteral("@b/")));
        QVERIFY(!isRefused(start + marks(16) + u'a' + marks(16) + QStringLiteral("@b/")));
        // U+1D165 is a mark outside the first plane.
        QVERIFY(isRefused(start + QStringLiteral(u"\U0001d165").repeated(17)));
    }

    void marksElsewhereAreNoMatter() {
        const QString path = QStringLiteral("http://host/") + marks(1000);
        QCOMPARE(urlFromForeignText(path), QUrl(path));
        QVERIFY(urlFromForeignText(path).isValid());
    }

    void aRelativeTextStandsOnItsBase() {
        const QUrl base(QStringLiteral("http://h/a/b"));
        QCOMPARE(urlFromForeignText(QStringLiteral("c"), base),
                 QUrl(QStringLiteral("http://h/a/c")));
        QCOMPARE(urlFromForeignText(QString(), base), base);
        QVERIFY(urlFromForeignText(QStringLiteral("//a") + marks(100), base).isEmpty());
        for (const qsizetype size : {65535, 65536})
            QCOMPARE(urlFromForeignText(letters(size - 12), base).path().size(), size - 12 + 3);
        QVERIFY(urlFromForeignText(letters(65537 - 12), base).isEmpty());
    }

    // Each of these takes QUrl from seconds to hours.
    void whatTakesQUrlTooLongIsRefusedBefore_data() {
        QTest::addColumn<QString>("text");
        const QString many = marks(60000);
        QTest::newRow("host") << QStringLiteral("http://a") + many + u'/';
        QTest::newRow("host of a file") << QStringLiteral("file://") + many + QStringLiteral("/x");
        QTest::newRow("host without scheme") << QStringLiteral("//a") + many;
        QTest::newRow("host behind a user") << QStringLiteral("http://a@b") + many;
        QTest::newRow("host behind colons") << QStringLiteral("a://b:c:") + many;
        QTest::newRow("host in percents")
            << QStringLiteral("http://a") + QStringLiteral("%CC%81%CC%96").repeated(5400);
        QTest::newRow("whole") << QStringLiteral("http://a") + marks(4'000'000);
    }
    void whatTakesQUrlTooLongIsRefusedBefore() {
        QFETCH(QString, text);
        QVERIFY(isRefused(text));
        QVERIFY(urlFromForeignText(text, QUrl::StrictMode).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ForeignUrlTest)
#include "tst_foreignurl.moc"
