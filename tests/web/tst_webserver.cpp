#include "FtpTestServer.h"
#include "PgTestServer.h"
#include "ServeProcess.h"
#include "core/catalogue/PathSearch.h"
#include "core/catalogue/ReadConnection.h"
#include "core/catalogue/SearchOrder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>
#include <cstdio>

// harvex-cli serve on a scanned catalogue whose names are hostile, asked
// over HTTP as a browser or a script asks it.
class tst_WebServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void searchAnswersAsTheCoreFinds_data();
    void searchAnswersAsTheCoreFinds();
    void pagesJoinIntoTheWholeAnswer();
    void aSharedCatalogueAnswersAsTheFileDoes_data();
    void aSharedCatalogueAnswersAsTheFileDoes();
    void hostileNamesComeAsData();
    void foldersHostsAndDupes();
    void badParametersGet400_data();
    void badParametersGet400();
    void everyAnswerCarriesTheHeaders_data();
    void everyAnswerCarriesTheHeaders();
    void writesFail();
    void manyAtOnce();
    void clientsThatLeaveEarlyLeaveItServing();
    void pipelinedAnswersKeepTheirOrder();
    void theTokenGuardsEveryRoute();
    void stopsCleanlyAndLeavesTheFileAsItWas();

private:
    QString host() const { return m_ftp->hostText(); }
    QStringList corePaths(const SearchTerms &terms, const QString &under, const SearchOrder &order);
    static QStringList apiPaths(ServeProcess &serve, const QString &query);
    QStringList apiPaths(const QString &query) { return apiPaths(m_serve, query); }
    static QByteArray fileHash(const QString &path);

    QTemporaryDir m_tree;
    QTemporaryDir m_data;
    std::unique_ptr<FtpTestServer> m_ftp;
    ServeProcess m_serve;
    PgTestServer m_pg;
    ServeProcess m_pgServe; // the same rows, copied to PostgreSQL
    QByteArray m_hashBefore;
};

namespace {
// What a server anyone may run can list: markup that would run, quotes,
// a right-to-left override, a control byte and bytes that are not UTF-8.
const QByteArray ScriptName = "<img src=x onerror=\"document.title='pwned'\">.txt";
const QList<QByteArray> HostileNames{ScriptName, "a \"b\" & 'c'.txt", "\xe2\x80\xaegnp.exe", "bell\x07.txt",
                                     "caf\xe9 \xff.bin"};

void rawFile(const QByteArray &path, int size)
{
    FILE *f = std::fopen(path.constData(), "wb");
    for (int i = 0; i < size; ++i)
        std::fputc('x', f);
    std::fclose(f);
}
} // namespace

QByteArray tst_WebServer::fileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void tst_WebServer::initTestCase()
{
    for (const QString &f : QStringList{"readme.txt", "pub/readme.txt", "pub/docs/manual.pdf", "src/lib/a.c", "notes",
                                        "pub/docs/copy/manual.pdf", "pub/big.iso"})
        FtpTestServer::makeFile(m_tree.filePath(f), f.endsWith(".iso") ? 5000 : 100 + f.size());
    FtpTestServer::makeFile(m_tree.filePath("pub/docs/copy/manual.pdf"), 100 + QString("pub/docs/manual.pdf").size());
    FtpTestServer::makeFile(m_tree.filePath("src/notes"), 100 + QString("notes").size());
    QDir().mkpath(m_tree.filePath("odd"));
    for (int i = 0; i < HostileNames.size(); ++i)
        rawFile(QFile::encodeName(m_tree.filePath("odd")) + '/' + HostileNames[i], 10 * (i + 1));
    const auto kind = FtpTestServer::available(FtpTestServer::Kind::Vsftpd) ? FtpTestServer::Kind::Vsftpd
                                                                            : FtpTestServer::Kind::Pyftpdlib;
    if (!FtpTestServer::available(kind))
        QSKIP("no FTP server installed");
    m_ftp = std::make_unique<FtpTestServer>(kind);
    QVERIFY(m_ftp->start(m_tree.path()));
    QProcess scan;
    scan.start(QStringLiteral(HARVEX_CLI), {"scan", host(), "--data", m_data.path()});
    QVERIFY(scan.waitForFinished(60000) && scan.exitCode() == 0);
    if (!PgTestServer::binDir().isEmpty()) {
        QVERIFY2(m_pg.start() && m_pg.createDatabase("web"), qPrintable(m_pg.error()));
        QProcess copy;
        copy.start(QStringLiteral(HARVEX_CLI), {"copy", "--to", m_pg.url("web"), "--data", m_data.path()});
        QVERIFY(copy.waitForFinished(60000) && copy.exitCode() == 0);
        QVERIFY2(m_pgServe.start(m_data.path(), {"--db", m_pg.url("web")}), qPrintable(m_pgServe.log()));
    }
    m_hashBefore = fileHash(m_data.filePath("DB/DB.sqlite"));
    QVERIFY2(m_serve.start(m_data.path()), qPrintable(m_serve.log()));
}

QStringList tst_WebServer::corePaths(const SearchTerms &terms, const QString &under, const SearchOrder &order)
{
    ReadConnection connection(m_data.filePath("DB"), 5000);
    PathSearch search(connection.database());
    QStringList paths;
    search.find(terms, under, order, 500, [&](const PathSearch::Hit &hit) {
        paths << hit.path;
        return true;
    });
    return paths;
}

QStringList tst_WebServer::apiPaths(ServeProcess &serve, const QString &query)
{
    const ServeProcess::Reply r = serve.request("/api/search?" + query);
    if (r.status != 200)
        qWarning("%d %s", r.status, r.body.constData());
    QStringList paths;
    for (const QJsonValue &v : r.json["results"].toArray())
        paths << v.toObject()["Path"].toString();
    return paths;
}

Q_DECLARE_METATYPE(SearchTerms)
Q_DECLARE_METATYPE(SearchOrder)

void tst_WebServer::searchAnswersAsTheCoreFinds_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<SearchTerms>("terms");
    QTest::addColumn<QString>("under");
    QTest::addColumn<SearchOrder>("order");
    const auto terms = [](auto change) {
        SearchTerms t;
        change(t);
        return t;
    };
    const SearchOrder byName(SearchOrder::Key::Name, false);
    QTest::newRow("everything") << "limit=500" << SearchTerms() << QString() << byName;
    QTest::newRow("pattern") << "q=%25READ%25&limit=500" << terms([](SearchTerms &t) { t.pattern = "%READ%"; })
                             << QString() << byName;
    QTest::newRow("regex") << "q=%5Eread%7Cman&regex=1" << terms([](SearchTerms &t) { t.pattern = "^read|man"; t.regex = true; })
                           << QString() << byName;
    QTest::newRow("types, largest first") << "type=pdf,iso&sort=size&order=desc"
                                          << terms([](SearchTerms &t) { t.types = {"pdf", "iso"}; }) << QString()
                                          << SearchOrder(SearchOrder::Key::Size, true);
    QTest::newRow("sizes") << "min_size=100&max_size=1K&sort=date" << terms([](SearchTerms &t) { t.minSize = 100; t.maxSize = 1024; })
                           << QString() << SearchOrder(SearchOrder::Key::Date, false);
    QTest::newRow("folders by path") << "kind=folders&sort=path" << terms([](SearchTerms &t) { t.kind = SearchTerms::Kind::Folders; })
                                     << QString() << SearchOrder(SearchOrder::Key::Path, false);
    QTest::newRow("under, by host") << "under=HOST/pub&sort=host&order=desc" << SearchTerms() << "HOST/pub"
                                    << SearchOrder(SearchOrder::Key::Host, true);
    QTest::newRow("a statement for a pattern") << "q=x'%3B%20DELETE%20FROM%20DB%3B%20--"
                                               << terms([](SearchTerms &t) { t.pattern = "x'; DELETE FROM DB; --"; })
                                               << QString() << byName;
}

void tst_WebServer::searchAnswersAsTheCoreFinds()
{
    QFETCH(QString, query);
    QFETCH(SearchTerms, terms);
    QFETCH(QString, under);
    QFETCH(SearchOrder, order);
    const QString hostPart = QString::fromLatin1(QUrl::toPercentEncoding(host()));
    const QStringList expected = corePaths(terms, QString(under).replace("HOST", host()), order);
    QCOMPARE(apiPaths(query.replace("HOST", hostPart)), expected);
    if (!QTest::currentDataTag() || QByteArray(QTest::currentDataTag()) != "a statement for a pattern")
        QVERIFY(!expected.isEmpty());
}

void tst_WebServer::pagesJoinIntoTheWholeAnswer()
{
    const QStringList whole = apiPaths("sort=size&order=desc");
    QVERIFY(whole.size() > 10);
    QStringList paged;
    QString after;
    for (int page = 0; page < 50; ++page) {
        const ServeProcess::Reply r = m_serve.request(
            "/api/search?sort=size&order=desc&limit=3" + (after.isEmpty() ? QString() : "&after=" + after));
        QCOMPARE(r.status, 200);
        for (const QJsonValue &v : r.json["results"].toArray())
            paged << v.toObject()["Path"].toString();
        if (r.json["next"].isNull())
            break;
        QCOMPARE(r.json["results"].toArray().size(), 3);
        after = r.json["next"].toString();
    }
    QCOMPARE(paged, whole);
}

void tst_WebServer::aSharedCatalogueAnswersAsTheFileDoes_data()
{
    QTest::addColumn<QString>("query");
    QTest::newRow("by name") << "limit=500";
    QTest::newRow("pattern by size, largest first") << "q=%25e%25&sort=size&order=desc";
    QTest::newRow("regex by path") << "q=read%7Cman&regex=1&sort=path";
    QTest::newRow("files by date, a page") << "kind=files&sort=date&limit=4";
    QTest::newRow("by host, descending") << "sort=host&order=desc";
}

// Rows copied keep their IDs, so even ties come in the same order.
void tst_WebServer::aSharedCatalogueAnswersAsTheFileDoes()
{
    if (!m_pgServe.port())
        QSKIP("PostgreSQL is not installed");
    QFETCH(QString, query);
    const QStringList file = apiPaths(query);
    QVERIFY(!file.isEmpty());
    QCOMPARE(apiPaths(m_pgServe, query), file);
}

// JSON keeps every name as data; each address is percent-encoded from the
// listed bytes, so nothing in it ends the link early.
void tst_WebServer::hostileNamesComeAsData()
{
    const ServeProcess::Reply r = m_serve.request("/api/search?under=" + QUrl::toPercentEncoding(host() + "/odd") + "&kind=files");
    QCOMPARE(r.status, 200);
    QCOMPARE(r.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));
    const QJsonArray rows = r.json["results"].toArray();
    QCOMPARE(rows.size(), HostileNames.size());
    QStringList paths, urls;
    for (const QJsonValue &v : rows) {
        paths << v.toObject()["Path"].toString();
        urls << v.toObject()["Url"].toString();
    }
    QVERIFY2(paths.contains(host() + "/odd/" + QString::fromUtf8(ScriptName)), qPrintable(paths.join('\n')));
    QVERIFY(paths.contains(host() + "/odd/a \"b\" & 'c'.txt"));
    for (const QString &url : std::as_const(urls)) {
        QVERIFY2(QRegularExpression("^ftp://[^/]+/odd/[A-Za-z0-9%._~!$&'()*+,;=:@-]+$").match(url).hasMatch(), qPrintable(url));
        QVERIFY(!url.contains('<') && !url.contains('"') && !url.contains(' '));
    }
    QVERIFY(urls.contains("ftp://" + host() + "/odd/caf%E9%20%FF.bin"));
    QVERIFY(urls.contains("ftp://" + host() + "/odd/%E2%80%AEgnp.exe"));
}

void tst_WebServer::foldersHostsAndDupes()
{
    const ServeProcess::Reply hosts = m_serve.request("/api/hosts");
    QCOMPARE(hosts.status, 200);
    QCOMPARE(hosts.json["hosts"].toArray().size(), 1);
    QCOMPARE(hosts.json["hosts"][0]["Host"].toString(), host());
    QVERIFY(hosts.json["hosts"][0]["Rows"].toInt() > 10);
    QStringList top;
    for (const QJsonValue &v : m_serve.request("/api/folder?path=" + QUrl::toPercentEncoding(host())).json["results"].toArray())
        top << v.toObject()["Path"].toString().section('/', 1);
    QCOMPARE(top, (QStringList{"notes", "odd", "pub", "readme.txt", "src"}));
    const ServeProcess::Reply docs = m_serve.request("/api/folder?limit=1&path=" + QUrl::toPercentEncoding(host() + "/pub/docs"));
    QCOMPARE(docs.json["results"].toArray().size(), 1);
    QVERIFY(docs.json["next"].isString());
    const ServeProcess::Reply dupes = m_serve.request("/api/dupes");
    QCOMPARE(dupes.status, 200);
    const QJsonArray groups = dupes.json["groups"].toArray();
    QVERIFY(!groups.isEmpty());
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups[0]["Copies"].toInt(), 2);
    QVERIFY(groups[0]["results"][0]["Path"].toString().endsWith("manual.pdf"));
    QVERIFY(dupes.json["next"].isNull());
    // A page of one group, then the next from below its size.
    const ServeProcess::Reply first = m_serve.request("/api/dupes?limit=1");
    QCOMPARE(first.json["groups"].toArray().size(), 1);
    const ServeProcess::Reply second = m_serve.request("/api/dupes?limit=1&after=" + first.json["next"].toString());
    QCOMPARE(second.json["groups"].toArray(), QJsonArray{groups[1]});
    QVERIFY(second.json["next"].isNull());
}

void tst_WebServer::badParametersGet400_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("status");
    QTest::newRow("limit 0") << "/api/search?limit=0" << 400;
    QTest::newRow("limit past 500") << "/api/search?limit=501" << 400;
    QTest::newRow("limit no number") << "/api/search?limit=ten" << 400;
    QTest::newRow("size") << "/api/search?min_size=lots" << 400;
    QTest::newRow("date") << "/api/search?newer=yesterday" << 400;
    QTest::newRow("regex that does not compile") << "/api/search?regex=1&q=(unclosed" << 400;
    QTest::newRow("regex too long") << "/api/search?regex=1&q=" + QString(300, 'a') << 400;
    QTest::newRow("sizes the wrong way round") << "/api/search?min_size=5G&max_size=1G" << 400;
    QTest::newRow("sort key") << "/api/search?sort=colour" << 400;
    QTest::newRow("order") << "/api/search?sort=size&order=up" << 400;
    QTest::newRow("cursor") << "/api/search?after=bm90IGEgY3Vyc29y" << 400;
    QTest::newRow("unknown parameter") << "/api/search?colour=red" << 400;
    QTest::newRow("parameter twice") << "/api/search?q=a&q=b" << 400;
    QTest::newRow("too long a value") << "/api/search?host=" + QString(2000, 'h') << 400;
    QTest::newRow("kind") << "/api/search?kind=both" << 400;
    QTest::newRow("regex flag") << "/api/search?regex=maybe" << 400;
    QTest::newRow("dupes key") << "/api/dupes?by=colour" << 400;
    QTest::newRow("dupes limit") << "/api/dupes?limit=1000" << 400;
    QTest::newRow("dupes cursor") << "/api/dupes?after=big" << 400;
    QTest::newRow("hosts take nothing") << "/api/hosts?x=1" << 400;
    QTest::newRow("no such folder") << "/api/folder?path=nowhere/at/all" << 404;
    QTest::newRow("no such page") << "/etc/passwd" << 404;
    QTest::newRow("no such resource") << "/index.html.bak" << 404;
    QTest::newRow("no such route") << "/api/drop" << 404;
}

void tst_WebServer::badParametersGet400()
{
    QFETCH(QString, request);
    QFETCH(int, status);
    const ServeProcess::Reply r = m_serve.request(request);
    QCOMPARE(r.status, status);
    const QString error = r.json["error"].toString();
    QVERIFY2(!error.isEmpty(), r.body.constData());
    for (const char *leak : {"SELECT", "sqlite", "FROM DB", "QSQL", ".cpp"})
        QVERIFY2(!error.contains(QLatin1String(leak), Qt::CaseInsensitive), qPrintable(error));
    // A cursor of one order is refused by another.
    const QString sizeCursor = m_serve.request("/api/search?sort=size&limit=1").json["next"].toString();
    QCOMPARE(m_serve.request("/api/search?sort=name&after=" + sizeCursor).status, 400);
}

void tst_WebServer::everyAnswerCarriesTheHeaders_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("page") << "/" << QByteArray("text/html; charset=utf-8");
    QTest::newRow("script") << "/app.js" << QByteArray("text/javascript; charset=utf-8");
    QTest::newRow("style") << "/style.css" << QByteArray("text/css; charset=utf-8");
    QTest::newRow("login") << "/login" << QByteArray("text/html; charset=utf-8");
    QTest::newRow("search") << "/api/search?q=%25" << QByteArray("application/json; charset=utf-8");
    QTest::newRow("hosts") << "/api/hosts" << QByteArray("application/json; charset=utf-8");
    QTest::newRow("dupes") << "/api/dupes" << QByteArray("application/json; charset=utf-8");
    QTest::newRow("error") << "/api/search?limit=0" << QByteArray("application/json; charset=utf-8");
    QTest::newRow("missing") << "/missing" << QByteArray("application/json; charset=utf-8");
}

void tst_WebServer::everyAnswerCarriesTheHeaders()
{
    QFETCH(QString, request);
    QFETCH(QByteArray, type);
    const ServeProcess::Reply r = m_serve.request(request);
    QCOMPARE(r.headers.value("content-type"), type);
    QCOMPARE(r.headers.value("x-content-type-options"), QByteArray("nosniff"));
    const QByteArray csp = r.headers.value("content-security-policy");
    QVERIFY2(csp.contains("default-src 'none'") && csp.contains("script-src 'self'"), csp.constData());
    QVERIFY(!csp.contains("unsafe"));
}

// Nothing a request says can write: every other method is refused, and the
// catalogue's rows stay as they were.
void tst_WebServer::writesFail()
{
    const int before = apiPaths("limit=500").size();
    for (const QByteArray method : {"POST", "PUT", "DELETE", "PATCH"})
        for (const QString route : {"/api/search", "/api/folder", "/api/hosts", "/api/dupes", "/"}) {
            const ServeProcess::Reply r = m_serve.request(route + "?q=%25", method, {}, "DELETE FROM DB");
            QCOMPARE(r.status, 405);
            QVERIFY(!r.json["error"].toString().isEmpty());
        }
    QCOMPARE(apiPaths("q=%25'%3B%20DROP%20TABLE%20DB%3B%20--").size(), 0);
    QCOMPARE(apiPaths("limit=500").size(), before);
}

void tst_WebServer::manyAtOnce()
{
    QNetworkAccessManager net;
    QList<QNetworkReply *> replies;
    for (int i = 0; i < 24; ++i)
        replies << net.get(QNetworkRequest(QUrl(m_serve.baseUrl() + "/api/search?sort=size&q=%25" + "e%25"[i % 2])));
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(replies.cbegin(), replies.cend(), [](QNetworkReply *r) { return r->isFinished(); }),
                             30000);
    for (QNetworkReply *r : std::as_const(replies)) {
        QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        r->deleteLater();
    }
}

// A client gone before its answer is ready: the answer is dropped, and the
// server goes on.
void tst_WebServer::clientsThatLeaveEarlyLeaveItServing()
{
    for (int i = 0; i < 60; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_serve.port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write("GET /api/search?q=%25&sort=size HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        socket.waitForBytesWritten(1000);
        socket.abort();
    }
    QTest::qWait(500);
    QCOMPARE(m_serve.request("/api/hosts").status, 200);
}

// Requests sent one after another without waiting come back in their
// order, though the first takes longer than the second.
void tst_WebServer::pipelinedAnswersKeepTheirOrder()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_serve.port());
    QVERIFY(socket.waitForConnected(5000));
    QByteArray asked;
    for (int i = 0; i < 6; ++i)
        asked += "GET /api/search?limit=500&sort=path&q=" + QByteArray(i % 2 ? "nothing" : "%25") + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    socket.write(asked);
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (got.count("HTTP/1.1 200") < 6 && clock.elapsed() < 20000)
        if (socket.waitForReadyRead(500))
            got += socket.readAll();
    QCOMPARE(got.count("HTTP/1.1 200"), 6);
    QList<qsizetype> empty;
    for (qsizetype at = got.indexOf("\"results\":[]"); at >= 0; at = got.indexOf("\"results\":[]", at + 1))
        empty << at;
    QCOMPARE(empty.size(), 3);
    // Answers 2, 4 and 6 are the empty ones: each follows a long one.
    qsizetype from = 0;
    for (int i = 0; i < 6; ++i) {
        const qsizetype next = got.indexOf("HTTP/1.1 200", from + 1);
        const QByteArray one = got.mid(from, next < 0 ? -1 : next - from);
        QCOMPARE(one.contains("\"results\":[]"), i % 2 == 1);
        from = next;
    }
}

void tst_WebServer::theTokenGuardsEveryRoute()
{
    QTemporaryDir dir;
    QFile file(dir.filePath("token"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("s3cret-token-of-the-team\n");
    file.close();
    ServeProcess guarded;
    QVERIFY2(guarded.start(m_data.path(), {"--token-file", file.fileName()}), qPrintable(guarded.log()));
    const QHash<QByteArray, QByteArray> right{{"Authorization", "Bearer s3cret-token-of-the-team"}};
    QCOMPARE(guarded.request("/api/search").status, 401);
    QCOMPARE(guarded.request("/api/search", "GET", {{"Authorization", "Bearer s3cret"}}).status, 401);
    QCOMPARE(guarded.request("/api/hosts", "GET", {{"Cookie", "harvex_token=s3cret-token-of-the-team"}}).status, 401);
    QCOMPARE(guarded.request("/api/search", "GET", right).status, 200);
    const ServeProcess::Reply page = guarded.request("/");
    QCOMPARE(page.status, 303);
    QCOMPARE(page.headers.value("location"), QByteArray("/login"));
    QCOMPARE(guarded.request("/login").status, 200);
    QCOMPARE(guarded.request("/app.js").status, 303);
    const QHash<QByteArray, QByteArray> form{{"Content-Type", "application/x-www-form-urlencoded"}};
    QCOMPARE(guarded.request("/login", "POST", form, "token=wrong").status, 401);
    const ServeProcess::Reply login = guarded.request("/login", "POST", form, "token=s3cret-token-of-the-team");
    QCOMPARE(login.status, 303);
    const QByteArray cookie = login.headers.value("set-cookie");
    QVERIFY2(cookie.contains("HttpOnly") && cookie.contains("SameSite=Strict"), cookie.constData());
    QVERIFY(!cookie.contains("s3cret"));
    const QHash<QByteArray, QByteArray> withCookie{{"Cookie", cookie.split(';').first()}};
    QCOMPARE(guarded.request("/", "GET", withCookie).status, 200);
    QCOMPARE(guarded.request("/api/dupes", "GET", withCookie).status, 200);
    QCOMPARE(guarded.stop(), 0);
    QVERIFY(!guarded.log().contains("s3cret"));
}

void tst_WebServer::stopsCleanlyAndLeavesTheFileAsItWas()
{
    QCOMPARE(m_serve.request("/api/hosts").status, 200);
    QCOMPARE(m_serve.stop(), 0);
    const QStringList lines = m_serve.log().split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.contains("GET /api/hosts 200") || std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) {
                return QRegularExpression("^GET /api/hosts 200 \\d+\\.\\d ms$").match(l).hasMatch();
            }));
    QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) { return l.startsWith("DELETE /api/dupes?q=%25 405 "); }));
    QCOMPARE(lines.last(), QString("Stopped"));
    QCOMPARE(fileHash(m_data.filePath("DB/DB.sqlite")), m_hashBefore);
}

QTEST_GUILESS_MAIN(tst_WebServer)
#include "tst_webserver.moc"
