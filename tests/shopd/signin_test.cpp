// Signing in against the stored hashes: records that hold no usable hash, a password changed
// while other servers over the same store still remember the old one, and the password mail as
// the outbox's reader sees it arrive.
#include "shopfixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using SignInTest = ShopTest;

std::string signIn(RunningShop& shop, const std::string& em, const std::string& ps) {
    return shop.payload("/biblio/registr.php", {{"em", em}, {"ps", ps}});
}

TEST_P(SignInTest, ARecordWithoutAHashSignsNoOneIn) {
    const char* hashes[] = {"", "pbkdf2-sha256$1000$$", "pbkdf2-sha256$1000$00ff$",
                            "pbkdf2-sha256$$00ff$"};
    int n = 0;
    for (const char* hash : hashes) {
        SCOPED_TRACE(hash);
        const std::string em = "empty" + std::to_string(n++) + "@shop";
        ASSERT_TRUE(store->createAccount(em, hash));
        for (const char* ps : {"", "x", "secret"})
            EXPECT_EQ(signIn(*shop, em, ps), "0") << ps;
        // Nor can anyone take the account by setting a password over it.
        EXPECT_EQ(shop->payload("/biblio/registr.php", {{"em", em}, {"ps", ""}, {"nps", "mine"}}),
                  "2");
    }
}

// Two servers over one store, as several shopd processes share a database: each remembers the
// passwords it checked, and a change made through either ends the old password on both.
TEST_P(SignInTest, AChangedPasswordNoLongerSignsInAnywhere) {
    RunningShop other(*store, dir.file("other"));
    EXPECT_EQ(signIn(*shop, "user@shop", "secret"), "1");
    EXPECT_EQ(signIn(other, "user@shop", "secret"), "1");
    EXPECT_EQ(other.payload("/biblio/registr.php",
                            {{"em", "user@shop"}, {"ps", "secret"}, {"nps", "changed"}}),
              "1");
    EXPECT_EQ(signIn(*shop, "user@shop", "secret"), "0") << "signed in a moment before";
    EXPECT_EQ(signIn(other, "user@shop", "secret"), "0");
    EXPECT_EQ(signIn(*shop, "user@shop", "changed"), "1");
    EXPECT_EQ(shop->payload("/biblio/korzina.php", {{"em", "user@shop"}, {"ps", "secret"}}),
              std::string("\0\0", 2));
}

// A mail program picking up the outbox never sees a mail being written: the file takes its name
// only by a rename, whole, and nothing else is left there.
TEST_P(SignInTest, ThePasswordMailArrivesWhole) {
    const std::string outbox = dir.file("outbox");
    fs::create_directories(outbox);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, outbox.c_str(),
                                  IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO),
              0);
    EXPECT_EQ(shop->payload("/biblio/getpass.php", {{"em", "user@shop"}}), "1");
    std::vector<std::pair<uint32_t, std::string>> events;
    alignas(inotify_event) char buf[8192];
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            events.emplace_back(e->mask, e->len ? std::string(e->name) : std::string());
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    ::close(watch);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(outbox))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    int seen = 0;
    for (const auto& [mask, name] : events)
        if (name == names[0]) {
            EXPECT_EQ(mask, uint32_t(IN_MOVED_TO)) << std::hex << mask;
            ++seen;
        }
    EXPECT_EQ(seen, 1);
    std::ifstream f(fs::path(outbox) / names[0], std::ios::binary);
    std::stringstream mail;
    mail << f.rdbuf();
    EXPECT_EQ(mail.str().rfind("To: user@shop\r\n", 0), 0u);
    EXPECT_TRUE(mail.str().ends_with("\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Backends, SignInTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

} // namespace
