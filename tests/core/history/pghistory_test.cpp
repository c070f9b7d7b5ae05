// The shared PostgreSQL history: connection strings it refuses, and the outbox that keeps events
// while the server is away. The server cases run when ./test started a throwaway server.

#include "core/history/pghistory.h"

#include <gtest/gtest.h>

#include "core/history/historyfixture.h"

namespace {

std::string openFailure(const std::string& connection, const TempFolder& folder) {
  try {
    PgHistoryStore store(connection, folder.file("outbox.sqlite"));
  } catch (const HistoryError& e) {
    return e.what();
  }
  return {};
}

// A password would end up in settings, command lines and logs: libpq's files hold it instead.
TEST(PgHistory, AConnectionWithAPasswordOrThatDoesNotParseIsRefused) {
  const TempFolder folder;
  const std::string password =
      "Пароль не указывается в строке подключения к журналу калибровок: его берут из файла "
      "~/.pgpass или из службы в pg_service.conf";
  const struct {
    std::string connection;
    std::string message;
  } cases[] = {
      {"host=lab dbname=history password=secret", password},
      {"postgresql://lab:secret@server/history", password},
      {"postgresql://lab@server/history?password=secret", password},
      {"host=lab dbname='unclosed", "Неправильная строка подключения к журналу калибровок: "},
  };
  for (const auto& c : cases) {
    const std::string failure = openFailure(c.connection, folder);
    EXPECT_TRUE(failure.starts_with(c.message)) << c.connection << ": " << failure;
    EXPECT_EQ(failure.find("secret"), std::string::npos);
  }
}

// Without a server, events wait in the outbox; reading needs the server and says so.
TEST(PgHistory, AnUnreachableServerKeepsEventsInTheOutbox) {
  const TempFolder folder;
  const std::string nowhere = "host=" + folder.file("no-server") + " dbname=history";
  PgHistoryStore store(nowhere, folder.file("outbox.sqlite"));
  const std::string id = store.record(sampleEvent("1001", 1000));
  EXPECT_FALSE(store.connected());
  EXPECT_EQ(store.waiting(), 1u);
  EXPECT_FALSE(store.lastError().empty());
  EXPECT_EQ(store.flush(), 1u);
  ASSERT_TRUE(SqliteHistoryStore(folder.file("outbox.sqlite")).get(id));
  try {
    store.list({});
    ADD_FAILURE() << "listed without a server";
  } catch (const HistoryError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Сервер журнала калибровок недоступен: "));
    EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one console line";
  }
}

class PgServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testPostgres().empty()) GTEST_SKIP() << "TD_TEST_POSTGRES is not set: no PostgreSQL";
    database_ = newPostgresDatabase();
  }
  std::string outbox() const { return folder_.file("outbox.sqlite"); }

  TempFolder folder_;
  std::string database_;
};

// The server stops in the middle of a run and comes back: every event arrives, each once.
TEST(PgOutage, EventsOfAnOutageArriveOnceWhenTheServerReturns) {
  const std::string server = testPostgres("TD_TEST_POSTGRES_OUTAGE");
  if (server.empty()) GTEST_SKIP() << "TD_TEST_POSTGRES_OUTAGE is not set: no PostgreSQL";
  const TempFolder folder;
  PgHistoryStore store(newPostgresDatabase(server), folder.file("outbox.sqlite"));
  for (int i = 0; i < 3; ++i) store.record(sampleEvent("1001", 1000 + i));
  controlPostgres("stop");
  for (int i = 3; i < 6; ++i) store.record(sampleEvent("1001", 1000 + i));
  EXPECT_FALSE(store.connected());
  EXPECT_EQ(store.waiting(), 3u);
  EXPECT_EQ(store.flush(), 3u);
  controlPostgres("start");
  store.record(sampleEvent("1001", 1006));
  EXPECT_EQ(store.flush(), 0u);
  EXPECT_EQ(store.sentFromOutbox(), 4u) << "the three of the outage and the one after it";
  const std::vector<HistoryEvent> all = store.list({});
  ASSERT_EQ(all.size(), 7u);
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].timeMs, int64_t(1006 - i));
}

// An event that reached the server but stayed in the outbox (the program ended between the commit
// and the removal) is not stored twice.
TEST_F(PgServer, AnEventSentAlreadyIsNotStoredTwice) {
  std::string id;
  {
    PgHistoryStore store(database_, outbox());
    id = store.record(sampleEvent("1001", 1000));
  }
  SqliteHistoryStore(outbox()).insert(
      *PgHistoryStore(database_, folder_.file("other.sqlite")).get(id));
  PgHistoryStore store(database_, outbox());
  EXPECT_EQ(store.sentFromOutbox(), 1u) << "sent on opening, though the server had it";
  EXPECT_EQ(store.flush(), 0u);
  EXPECT_EQ(store.list({}).size(), 1u);
}

}  // namespace
