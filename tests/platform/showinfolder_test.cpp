// ShowInFolder on a private session bus (the test runs under dbus-run-session
// with a bus configuration that can start no service), against a fake file
// manager that this process puts on the bus, and, for the fall-back, a fake
// folder opener in XDG folders of the test's own. GIO caches the desktop
// entries it reads, so one process sees one world:
//   showinfolder_test with-opener     a fake opener is the handler of inode/directory
//   showinfolder_test without-opener  nothing opens folders

#include "showinfolder.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using quillmere::platform::FolderShowing;
using quillmere::platform::ShowInFolder;
using namespace std::chrono_literals;

constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";
// RequestName's flag and answer: fail rather than queue; now the owner.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// XDG folders holding nothing but, when asked for, a fake folder opener: a
// script that appends its argument to a file, registered as the default
// application of inode/directory. The system's applications stay hidden.
class FolderWorld {
public:
    explicit FolderWorld(bool withOpener) : withOpener_(withOpener) {
        std::string pattern = (fs::temp_directory_path() / "quillmere-show-XXXXXX").string();
        if (pattern.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                      "0123456789/._-") != std::string::npos) {
            throw std::runtime_error(pattern + ": the temporary folder's path is not plain");
        }
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        root_ = pattern;
        const fs::path opener = root_ / "fakeopener";
        if (withOpener) {
            WriteFile(opener,
                      "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + OpenedLog().string() + "'\n");
            fs::permissions(opener, fs::perms::owner_all);
            WriteFile(root_ / "data" / "applications" / "fakeopener.desktop",
                      "[Desktop Entry]\nType=Application\nName=Fake folder opener\nExec=" +
                          opener.string() + " %u\nMimeType=inode/directory;\n");
            WriteFile(root_ / "config" / "mimeapps.list",
                      "[Default Applications]\ninode/directory=fakeopener.desktop\n");
        }
        for (const char* dir : {"data", "config", "config-dirs", "data-dirs", "files"}) {
            fs::create_directories(root_ / dir);
        }
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root_ / "config-dirs").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root_ / "data-dirs").c_str(), 1);
    }
    ~FolderWorld() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    FolderWorld(const FolderWorld&) = delete;
    FolderWorld& operator=(const FolderWorld&) = delete;

    [[nodiscard]] bool WithOpener() const { return withOpener_; }
    // A folder for the files the tests show. Its path is plain ASCII, so
    // that the expected URIs can be written out by hand.
    [[nodiscard]] fs::path Files() const { return root_ / "files"; }
    [[nodiscard]] fs::path OpenedLog() const { return root_ / "opened.txt"; }

    // What the opener was started with, once it was started `count` times
    // or after two minutes: a start on a busy machine takes its time.
    [[nodiscard]] std::vector<std::string> WaitForOpened(std::size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        std::vector<std::string> lines = ReadLines(OpenedLog());
        while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
            lines = ReadLines(OpenedLog());
        }
        return lines;
    }

private:
    bool withOpener_;
    fs::path root_;
};

std::unique_ptr<FolderWorld> world;

// An environment variable set or unset while it lives, then put back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        hadValue_ = old != nullptr;
        old_ = old ? old : "";
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (hadValue_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    bool hadValue_;
    std::string old_;
};

struct GObjectDeleter {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
struct GMainContextDeleter {
    void operator()(GMainContext* context) const noexcept { g_main_context_unref(context); }
};
struct GMainLoopDeleter {
    void operator()(GMainLoop* loop) const noexcept { g_main_loop_unref(loop); }
};
struct GVariantDeleter {
    void operator()(GVariant* value) const noexcept { g_variant_unref(value); }
};
struct NodeInfoDeleter {
    void operator()(GDBusNodeInfo* info) const noexcept { g_dbus_node_info_unref(info); }
};
struct GErrorDeleter {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};
struct GFreeDeleter {
    void operator()(gchar* text) const noexcept { g_free(text); }
};

constexpr const char* kFileManagerInterface = R"(
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)";

// A file manager of the test's own on the session bus, on a connection of
// its own as another program's would be, answering on a thread of its own.
class FakeFileManager {
public:
    enum class Answer {
        Done,    // an empty reply, as a file manager gives
        Error,   // a D-Bus error
        Silence, // no reply until the fake ends
    };
    struct Call {
        std::vector<std::string> uris;
        std::string startupId;
    };

    explicit FakeFileManager(Answer answer)
        : answer_(answer), context_(g_main_context_new()),
          loop_(g_main_loop_new(context_.get(), FALSE)) {
        GError* error = nullptr;
        const std::unique_ptr<gchar, GFreeDeleter> address(
            g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error));
        if (address) {
            connection_.reset(g_dbus_connection_new_for_address_sync(
                address.get(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error));
        }
        const std::unique_ptr<GError, GErrorDeleter> connectError(error);
        if (!connection_) {
            throw std::runtime_error("no session bus: run the test under dbus-run-session");
        }
        node_.reset(g_dbus_node_info_new_for_xml(kFileManagerInterface, nullptr));
        static const GDBusInterfaceVTable vtable = {
            &FakeFileManager::OnMethodCall, nullptr, nullptr, {}};
        // Calls are dispatched in the context that is the thread's default
        // when the object is registered: the fake's own.
        g_main_context_push_thread_default(context_.get());
        registration_ = g_dbus_connection_register_object(
            connection_.get(), "/org/freedesktop/FileManager1", node_->interfaces[0], &vtable, this,
            nullptr, nullptr);
        g_main_context_pop_thread_default(context_.get());
        if (registration_ == 0) {
            throw std::runtime_error("cannot register the fake file manager's object");
        }
        thread_ = std::thread([this] { g_main_loop_run(loop_.get()); });
        // Owned once the bus answers, so that a call made next finds it.
        if (CallBus("RequestName", g_variant_new("(su)", kFileManagerName, kDoNotQueue)) !=
            kPrimaryOwner) {
            Stop();
            throw std::runtime_error("cannot own org.freedesktop.FileManager1");
        }
    }
    ~FakeFileManager() { Stop(); }
    FakeFileManager(const FakeFileManager&) = delete;
    FakeFileManager& operator=(const FakeFileManager&) = delete;

    [[nodiscard]] std::vector<Call> Calls() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar*, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer self) {
        static_cast<FakeFileManager*>(self)->Receive(parameters, invocation);
    }

    void Receive(GVariant* parameters, GDBusMethodInvocation* invocation) {
        Call call;
        const std::unique_ptr<GVariant, GVariantDeleter> uris(
            g_variant_get_child_value(parameters, 0));
        const std::unique_ptr<GVariant, GVariantDeleter> startupId(
            g_variant_get_child_value(parameters, 1));
        for (gsize i = 0; i < g_variant_n_children(uris.get()); ++i) {
            const std::unique_ptr<GVariant, GVariantDeleter> uri(
                g_variant_get_child_value(uris.get(), i));
            call.uris.emplace_back(g_variant_get_string(uri.get(), nullptr));
        }
        call.startupId = g_variant_get_string(startupId.get(), nullptr);
        const std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
        switch (answer_) {
        case Answer::Done:
            g_dbus_method_invocation_return_value(invocation, nullptr);
            break;
        case Answer::Error:
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.DBus.Error.Failed", "the fake says no");
            break;
        case Answer::Silence:
            unanswered_.push_back(invocation);
            break;
        }
    }

    // The first value of the bus's reply to `method`, or 0 when it failed.
    guint32 CallBus(const char* method, GVariant* arguments) {
        const std::unique_ptr<GVariant, GVariantDeleter> reply(g_dbus_connection_call_sync(
            connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", method, arguments, G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
        guint32 value = 0;
        if (reply) {
            g_variant_get(reply.get(), "(u)", &value);
        }
        return value;
    }

    void Stop() {
        if (!thread_.joinable()) {
            return;
        }
        // Released once the bus answers, so that a call made next finds no owner.
        CallBus("ReleaseName", g_variant_new("(s)", kFileManagerName));
        // From the loop itself: a quit from here could come before the
        // thread is in g_main_loop_run, and be lost.
        GSource* quit = g_idle_source_new();
        g_source_set_callback(
            quit,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_.get(), nullptr);
        g_source_attach(quit, context_.get());
        g_source_unref(quit);
        thread_.join();
        g_dbus_connection_unregister_object(connection_.get(), registration_);
        for (GDBusMethodInvocation* invocation : unanswered_) {
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.DBus.Error.Failed", "the fake has ended");
        }
        unanswered_.clear();
        g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
    }

    Answer answer_;
    std::unique_ptr<GMainContext, GMainContextDeleter> context_;
    std::unique_ptr<GMainLoop, GMainLoopDeleter> loop_;
    std::unique_ptr<GDBusConnection, GObjectDeleter> connection_;
    std::unique_ptr<GDBusNodeInfo, NodeInfoDeleter> node_;
    guint registration_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::vector<GDBusMethodInvocation*> unanswered_; // answered by Stop()
};

// The folder of the fall-back's tests: its name has a space and a non-ASCII
// letter. GIO hands a local folder's URI to the opener's %u as a path.
constexpr const char* kFolderName = "Mes vidéos";

std::string FileUriPrefix() {
    return "file://" + world->Files().string() + "/";
}

class ShowInFolderTest : public testing::Test {
protected:
    void SetUp() override {
        if (!world->WithOpener()) {
            GTEST_SKIP() << "needs the world with a folder opener";
        }
        fs::create_directories(world->Files() / kFolderName);
        openedBefore_ = ReadLines(world->OpenedLog()).size();
    }

    // Shows a file of the test folder and expects the folder to be opened.
    void ExpectFolderOpened(std::chrono::milliseconds timeout) {
        EXPECT_EQ(ShowInFolder(world->Files() / kFolderName / "clip.mp4", timeout),
                  FolderShowing::OpenedFolder);
        const std::vector<std::string> opened = world->WaitForOpened(openedBefore_ + 1);
        ASSERT_EQ(opened.size(), openedBefore_ + 1) << "the folder opener was not started";
        EXPECT_EQ(opened.back(), (world->Files() / kFolderName).string());
    }

    std::size_t openedBefore_ = 0;
};

struct UriCase {
    const char* name;
    const char* fileName; // made in the test folder
    const char* uriName;  // its last part in the URI
    bool relative;        // given relative to the current folder
};

const UriCase kUriCases[] = {
    {"SpacesAndAccents", "Vidéo d'été.mp4", "Vid%C3%A9o%20d'%C3%A9t%C3%A9.mp4", false},
    // Characters that would end the path or start an escape.
    {"UriDelimiters", "100% #1?.mkv", "100%25%20%231%3F.mkv", false},
    // A name is bytes: one in Latin-1 is no UTF-8, and is escaped byte by byte.
    {"BytesThatAreNoUtf8", "caf\xe9.avi", "caf%E9.avi", false},
    {"RelativeToTheCurrentFolder", "clip 2.webm", "clip%202.webm", true},
};

class ShowItemsTest : public ShowInFolderTest, public testing::WithParamInterface<UriCase> {};

TEST_P(ShowItemsTest, HandsTheFileManagerTheFilesUri) {
    const UriCase& c = GetParam();
    WriteFile(world->Files() / c.fileName, "");
    const FakeFileManager fileManager(FakeFileManager::Answer::Done);
    const fs::path before = fs::current_path();
    if (c.relative) {
        fs::current_path(world->Files());
    }
    const FolderShowing shown =
        ShowInFolder(c.relative ? fs::path(c.fileName) : world->Files() / c.fileName);
    fs::current_path(before);

    EXPECT_EQ(shown, FolderShowing::ShownInFileManager);
    const std::vector<FakeFileManager::Call> calls = fileManager.Calls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].uris, std::vector<std::string>{FileUriPrefix() + c.uriName});
    EXPECT_EQ(calls[0].startupId, "");
}

INSTANTIATE_TEST_SUITE_P(Names, ShowItemsTest, testing::ValuesIn(kUriCases),
                         [](const testing::TestParamInfo<UriCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(ShowInFolderTest, AFileManagerThatShowsItLeavesTheFolderClosed) {
    const FakeFileManager fileManager(FakeFileManager::Answer::Done);
    EXPECT_EQ(ShowInFolder(world->Files() / kFolderName / "clip.mp4"),
              FolderShowing::ShownInFileManager);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(ReadLines(world->OpenedLog()).size(), openedBefore_);
}

TEST_F(ShowInFolderTest, WithoutAFileManagerTheFolderOpensAtOnce) {
    // The bus answers that no one has the name; nothing waits for the
    // timeout. Only the call is timed, not the opener's start, and against
    // half the timeout, so that a busy machine cannot make it fail.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ShowInFolder(world->Files() / kFolderName / "clip.mp4", 60s),
              FolderShowing::OpenedFolder);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    const std::vector<std::string> opened = world->WaitForOpened(openedBefore_ + 1);
    ASSERT_EQ(opened.size(), openedBefore_ + 1) << "the folder opener was not started";
    EXPECT_EQ(opened.back(), (world->Files() / kFolderName).string());
}

TEST_F(ShowInFolderTest, AFileManagerThatFailsLeavesItToTheFolder) {
    const FakeFileManager fileManager(FakeFileManager::Answer::Error);
    ExpectFolderOpened(quillmere::platform::kShowInFolderTimeout);
    EXPECT_EQ(fileManager.Calls().size(), 1U);
}

TEST_F(ShowInFolderTest, ASilentFileManagerIsWaitedForNoLongerThanTheTimeout) {
    const FakeFileManager fileManager(FakeFileManager::Answer::Silence);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ShowInFolder(world->Files() / kFolderName / "clip.mp4", 400ms),
              FolderShowing::OpenedFolder);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 350ms);
    EXPECT_LT(waited, 5s);
    EXPECT_EQ(fileManager.Calls().size(), 1U);
    const std::vector<std::string> opened = world->WaitForOpened(openedBefore_ + 1);
    ASSERT_EQ(opened.size(), openedBefore_ + 1);
    EXPECT_EQ(opened.back(), (world->Files() / kFolderName).string());
}

TEST_F(ShowInFolderTest, WithoutASessionBusNoBusIsAsked) {
    // The process's connection stays open, so only the unknown address
    // keeps the call away from the fake.
    const FakeFileManager fileManager(FakeFileManager::Answer::Done);
    {
        const ScopedVariable noAddress("DBUS_SESSION_BUS_ADDRESS", nullptr);
        const ScopedVariable noBusSocket("XDG_RUNTIME_DIR", world->Files().c_str());
        ExpectFolderOpened(quillmere::platform::kShowInFolderTimeout);
    }
    EXPECT_TRUE(fileManager.Calls().empty());
}

TEST(ShowInFolderWithoutOpener, FailsWhenNeitherWayIsOpen) {
    if (world->WithOpener()) {
        GTEST_SKIP() << "needs the world without a folder opener";
    }
    EXPECT_EQ(ShowInFolder(world->Files() / "clip.mp4"), FolderShowing::Failed);
}

TEST(ShowInFolderInEitherWorld, AnEmptyPathShowsNothing) {
    const FakeFileManager fileManager(FakeFileManager::Answer::Done);
    EXPECT_EQ(ShowInFolder({}), FolderShowing::Failed);
    EXPECT_TRUE(fileManager.Calls().empty());
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const std::string kind = argc == 2 ? argv[1] : "";
    if (kind != "with-opener" && kind != "without-opener") {
        std::cerr << "usage: " << argv[0] << " with-opener|without-opener [gtest flags]\n";
        return 2;
    }
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0') {
        std::cerr << "no session bus: run the test under dbus-run-session\n";
        return 1;
    }
    try {
        world = std::make_unique<FolderWorld>(kind == "with-opener");
    } catch (const std::exception& error) {
        std::cerr << "cannot build the test's XDG world: " << error.what() << '\n';
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    world.reset();
    return result;
}
