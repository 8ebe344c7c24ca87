#include <dlfcn.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "capture/log_recorder.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/linux/program_module.h"
#include "translate/local_http_server.h"
#include "translate/module_translation_service.h"
#include "translate/network/translation_service.h"

namespace tolva {
namespace {

using Outcome = ITranslationService::Outcome;

// The module this build made, beside the program.
const QString kModule = QStringLiteral(TOLVA_TRANSLATE_MODULE);

QString describe(const std::optional<Outcome>& o) {
    if (!o) return QStringLiteral("<no answer>");
    if (const auto* e = std::get_if<TranslationError>(&*o)) return e->message();
    const auto& result = std::get<TranslationResult>(*o);
    return QStringLiteral("<result> %1 (%2)")
        .arg(result.text, result.detectedSourceLanguage.value_or(QString()));
}

// The real module against a server on the loopback interface: the first
// path holds nothing, so the module is found at the second. The endpoint and
// the scheduler handed to the loader are the ones the module's service uses.
TEST(ModuleTranslationServiceTest, TranslatesThroughTheModuleAtTheFirstPathThatLoads) {
    const QByteArray json = "application/json; charset=utf-8";
    const struct {
        const char* name;
        std::function<void(LocalHttpServer&)> setUp;
        // Whether the test lets the idle wait run out on the fake clock.
        bool waitForTimeout;
        QString expected;
        std::size_t requests;
    } cases[] = {
        {"translated",
         [&](LocalHttpServer& s) {
             s.setReply(LocalHttpServer::reply(200, json,
                                               R"([[["Hallo Welt","Hello world",null,null,10]],null,"en"])"));
         },
         false, QStringLiteral("<result> Hallo Welt (en)"), 1},
        {"refused by its status",
         [&](LocalHttpServer& s) { s.setReply(LocalHttpServer::reply(503, json, "{}")); }, false,
         QStringLiteral("Google Translate could not be reached. HTTP 503."), 1},
        {"stalled", [](LocalHttpServer& s) { s.stall(); }, true,
         QStringLiteral("Google Translate could not be reached. The request timed out."), 1},
        {"connection refused", [](LocalHttpServer& s) { s.shutDown(); }, false,
         QStringLiteral("Google Translate could not be reached. The server refused the connection."), 0},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server;
        const QUrl endpoint = server.url();
        c.setUp(server);
        FakeScheduler clock;
        ModuleTranslationService service(
            clock, {dir.filePath(QStringLiteral("tarnwick-translate.so")), kModule}, endpoint);
        QObject receiver;
        std::optional<Outcome> outcome;
        int calls = 0;
        service.translate(QStringLiteral(" Hello world "), QStringLiteral("auto"), QStringLiteral("de"),
                          &receiver, [&](Outcome o) {
                              ++calls;
                              outcome = std::move(o);
                          });
        EXPECT_FALSE(outcome) << "the answer never comes inside the call";
        if (c.waitForTimeout) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 5000));
            clock.advance(TranslationService::kIdleTimeout + 0.1);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 5000));
        EXPECT_EQ(describe(outcome).toStdString(), c.expected.toStdString());
        EXPECT_EQ(calls, 1);
        ASSERT_EQ(server.requests().size(), c.requests);
        if (c.requests) {
            EXPECT_EQ(server.requests()[0].path, TranslationService::kPath);
            EXPECT_EQ(server.requests()[0].form().at(QStringLiteral("q")), QStringLiteral("Hello world"));
        }
    }
}

// Whatever lies at the paths, a loader that finds no module answers every
// call later with the same error, never once its receiver is gone, and logs
// why on the first call alone.
TEST(ModuleTranslationServiceTest, WithoutAModuleEveryCallIsAnsweredLaterWithAnError) {
    QTemporaryDir dir;
    const QString notALibrary = dir.filePath(QStringLiteral("text/tarnwick-translate.so"));
    QDir().mkpath(QFileInfo(notALibrary).path());
    QFile file(notALibrary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a shared library\n");
    file.close();
    // A library that loads but is not the module: Qt's own.
    Dl_info qtCore{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&qVersion), &qtCore), 0);

    const struct {
        const char* name;
        QStringList paths;
        QString cause;
    } cases[] = {
        {"nothing there",
         {dir.filePath(QStringLiteral("a/tarnwick-translate.so")),
          dir.filePath(QStringLiteral("b/tarnwick-translate.so"))},
         QStringLiteral("is not installed")},
        {"not a library", {notALibrary}, QStringLiteral("could not be opened")},
        {"a library without the entry point",
         {QString::fromLocal8Bit(qtCore.dli_fname)},
         QStringLiteral("has no entry point")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::LogRecorder appLog("com.brellin.tarnwick.app");
        FakeScheduler clock;
        ModuleTranslationService service(clock, c.paths);
        EXPECT_TRUE(appLog.lines().empty()) << "nothing is looked for before the first call";

        // The first call's receiver goes before the loop runs; the second's
        // answer, posted after it, shows that the first was dropped.
        auto gone = std::make_unique<QObject>();
        bool goneAnswered = false;
        service.translate(QStringLiteral("Hello"), QStringLiteral("en"), QStringLiteral("de"), gone.get(),
                          [&](Outcome) { goneAnswered = true; });
        gone.reset();
        QObject receiver;
        std::optional<Outcome> outcome;
        int calls = 0;
        service.translate(QStringLiteral("Hello"), QStringLiteral("en"), QStringLiteral("de"), &receiver,
                          [&](Outcome o) {
                              ++calls;
                              outcome = std::move(o);
                          });
        EXPECT_FALSE(outcome) << "the answer never comes inside the call";
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 5000));
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(goneAnswered);
        ASSERT_TRUE(std::holds_alternative<TranslationError>(*outcome));
        EXPECT_EQ(std::get<TranslationError>(*outcome),
                  TranslationError::network(ModuleTranslationService::unavailableDetail()));
        EXPECT_EQ(
            describe(outcome),
            QStringLiteral(
                "Google Translate could not be reached. Translation is not available in this installation."));
        ASSERT_EQ(appLog.lines().size(), 1u);
        EXPECT_TRUE(appLog.lines()[0].contains(c.cause)) << appLog.lines()[0].toStdString();
        EXPECT_EQ(clock.pendingCount(), 0u);
    }
}

bool mapped(const QString& path) {
    const std::vector<QString> files = ProgramModule::mappedFiles();
    return std::find(files.begin(), files.end(), QFileInfo(path).canonicalFilePath()) != files.end();
}

// The module is opened for a use and closed once its requests are over (an
// answer, or a receiver that went first) and no new one came for the idle
// time; a request still open keeps it, and the next call opens it again.
TEST(ModuleTranslationServiceTest, TheModuleIsClosedOnceItsRequestsAreOverAndOpenedAgainForTheNext) {
    const QByteArray json = "application/json; charset=utf-8";
    const QByteArray translated = LocalHttpServer::reply(200, json, R"([[["Hallo","Hello",null,null,10]],null,"en"])");
    LocalHttpServer server;
    server.setReply(translated);
    FakeScheduler clock;
    ModuleTranslationService service(clock, {kModule}, server.url());
    EXPECT_FALSE(service.isOpen());
    const auto translate = [&](QObject* receiver, std::optional<Outcome>* outcome) {
        service.translate(QStringLiteral("Hello"), QStringLiteral("auto"), QStringLiteral("de"), receiver,
                          [outcome](Outcome o) { *outcome = std::move(o); });
    };

    QObject receiver;
    std::optional<Outcome> first;
    translate(&receiver, &first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value(); }, 5000));
    EXPECT_EQ(describe(first).toStdString(), "<result> Hallo (en)");
    EXPECT_TRUE(service.isOpen());
    EXPECT_TRUE(mapped(kModule));
    clock.advance(ModuleTranslationService::kIdleSeconds - 1);
    EXPECT_TRUE(service.isOpen()) << "kept while requests may follow";

    // A request that never gets its answer keeps the module however long
    // it takes; once its receiver is gone the wait starts.
    server.stall();
    auto gone = std::make_unique<QObject>();
    std::optional<Outcome> dropped;
    translate(gone.get(), &dropped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 2; }, 5000));
    clock.advance(2);
    EXPECT_TRUE(service.isOpen()) << "the wait started again with the request";
    // Within the request's own timeout.
    clock.advance(TranslationService::kIdleTimeout - 5);
    EXPECT_TRUE(service.isOpen()) << "closed under an open request";
    gone.reset();
    QCoreApplication::processEvents();
    clock.advance(ModuleTranslationService::kIdleSeconds - 1);
    EXPECT_TRUE(service.isOpen());
    clock.advance(2);
    EXPECT_FALSE(service.isOpen());
    EXPECT_FALSE(mapped(kModule)) << "the module's file is gone from the process";
    EXPECT_FALSE(dropped.has_value());

    // The next call opens it again, and it works.
    server.setReply(translated);
    std::optional<Outcome> again;
    translate(&receiver, &again);
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.has_value(); }, 5000));
    EXPECT_EQ(describe(again).toStdString(), "<result> Hallo (en)");
    EXPECT_EQ(service.timesOpened(), 2);
}

}  // namespace
}  // namespace tolva
