// The access-control exports against a simulated access controller on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FamilyTable.h"
#include "SimFixture.h"
#include "TslAcc.h"

using namespace tsltest;

namespace {

// Device type of the access controller, given to each SimLogin and to CheckRow; the refusal test
// logs in an NTP device with TSL_DEVICE_NTP instead.
constexpr uint32_t kAcc = 100;
using AccCallback = std::function<void(int, Np_AccEventInfo)>;

// A do-nothing C callback, so the table below reaches the function-pointer overloads of both
// setters as well as the std::function ones.
void Ignore(int, Np_AccEventInfo*, void*) {}

// The card-number request: the text and zeros, 48 bytes.
Bytes CardRequest(const std::string& number) {
    // The request is always 48 bytes, so number must be at most 48 bytes or the copy runs past the
    // buffer; "4000123456" gives its 10 characters, then 38 zeros.
    Bytes b(48, 0);
    std::memcpy(b.data(), number.data(), number.size());
    return b;
}

// A card number in a 32-byte field, its NUL followed by leftovers that
// must not travel.
void PutNumber(Bytes& field, const std::string& number) {
    // Copies size() + 1 bytes, NUL included, so the field must hold at least that; bytes after the
    // NUL keep whatever the buffer already held.
    std::memcpy(field.data(), number.c_str(), number.size() + 1);
}

const char kNumber[] = "4000123456";

std::vector<ExportRow> Exports() {
    // GetCardInfo takes the card number from the record it fills, so prepare writes kNumber into
    // the output record before the call; the expected request is then the 48-byte CardRequest, not
    // the whole record.
    ExportRow getCard{"GetCardInfo",
                      2000,
                      0,
                      sizeof(Np_AccCardInfo),
                      [](const Bytes&, const Bytes&) { return CardRequest(kNumber); },
                      [](int h, const Bytes&, Bytes& out) {
                          return TSL_NET_Acc_GetCardInfo(h, reinterpret_cast<Np_AccCardInfo*>(out.data()));
                      },
                      879,
                      4,
                      true,
                      [](Bytes&, Bytes& out) { PutNumber(out, kNumber); }};
    // Takes 32 input bytes and has no output; prepare puts kNumber, with leftovers after its NUL,
    // into the input, and the expected request is still CardRequest, so only the text up to the
    // NUL may be sent.
    ExportRow deleteCard{"DeleteCardInfo",
                         2002,
                         32,
                         0,
                         [](const Bytes&, const Bytes&) { return CardRequest(kNumber); },
                         [](int h, const Bytes& in, Bytes&) {
                             return TSL_NET_Acc_DeleteCardInfo(h, reinterpret_cast<const char*>(in.data()));
                         }};
    deleteCard.prepare = [](Bytes& in, Bytes&) { PutNumber(in, kNumber); };
    // Add and modify send a list of one card.
    auto listOfOne = [](const Bytes& in, const Bytes&) {
        // A 4-byte count, then the record: a record of N bytes gives a request of 4 + N bytes
        // starting 01 00 00 00, the count read little-endian.
        Bytes b(4 + in.size(), 0);
        b[0] = 1;
        std::copy(in.begin(), in.end(), b.begin() + 4);
        return b;
    };
    ExportRow setCard = In("SetCardInfo", 2003, TSL_NET_Acc_SetCardInfo);
    setCard.request = listOfOne;
    ExportRow modCard = In("ModCardInfo", 2004, TSL_NET_Acc_ModCardInfo);
    modCard.request = listOfOne;

    // Subscriptions go out as 1036, with Mode(1) for the plain setter and Mode(2) for the Full
    // one, in both the std::function and the pointer forms; an empty or null callback sends 1037
    // with no payload.
    return {
        getCard,
        deleteCard,
        setCard,
        modCard,
        Bare("ClearCardInfo", 2005, TSL_NET_Acc_ClearCardInfo),
        Out("GetChannelInfo", 2006, RecordKey(), TSL_NET_Acc_GetChannelInfo),
        In("SetChannelInfo", 2007, TSL_NET_Acc_SetChannelInfo),
        Out("GetChannelState", 2008, RecordKey(), TSL_NET_Acc_GetChannelState),
        In("ChannelControl", 2009, TSL_NET_Acc_ChannelControl),
        Out("GetMultiLockInfo", 2010, RecordKey(), TSL_NET_Acc_GetMultiLockInfo),
        Index("DeleteMultiLockInfo", 2011, TSL_NET_Acc_DeleteMultiLockInfo),
        In("SetMultiLockInfo", 2012, TSL_NET_Acc_SetMultiLockInfo),
        Bare("ClearMultiLockInfo", 2013, TSL_NET_Acc_ClearMultiLockInfo),
        Out("GetMultiCardInfo", 2014, RecordKey(), TSL_NET_Acc_GetMultiCardInfo),
        Index("DeleteMultiCardInfo", 2015, TSL_NET_Acc_DeleteMultiCardInfo),
        In("SetMultiCardInfo", 2016, TSL_NET_Acc_SetMultiCardInfo),
        Bare("ClearMultiCardInfo", 2017, TSL_NET_Acc_ClearMultiCardInfo),
        Out("GetLinkageInfo", 2018, RecordKey(), TSL_NET_Acc_GetLinkageInfo),
        Index("DeleteLinkageInfo", 2019, TSL_NET_Acc_DeleteLinkageInfo),
        In("SetLinkageInfo", 2020, TSL_NET_Acc_SetLinkageInfo),
        Bare("ClearLinkageInfo", 2021, TSL_NET_Acc_ClearLinkageInfo),
        Out("GetAntiInfo", 2022, None(), TSL_NET_Acc_GetAntiInfo),
        In("SetAntiInfo", 2023, TSL_NET_Acc_SetAntiInfo),
        Bare("ClearAntiInfo", 2024, TSL_NET_Acc_ClearAntiInfo),
        Out("GetDeviceInfo", 2025, None(), TSL_NET_Acc_GetDeviceInfo),
        In("SetDeviceInfo", 2026, TSL_NET_Acc_SetDeviceInfo),
        Out("GetWorkModeParams", 2027, RecordKey(), TSL_NET_Acc_GetWorkModeParams),
        Index("DeleteWorkModeParams", 2028, TSL_NET_Acc_DeleteWorkModeParams),
        In("SetWorkModeParams", 2029, TSL_NET_Acc_SetWorkModeParams),
        Bare("ClearWorkModeParams", 2030, TSL_NET_Acc_ClearWorkModeParams),
        In("IOControl", 2031, TSL_NET_Acc_IOControl),
        Out("GetIOParams", 2032, RecordKey(), TSL_NET_Acc_GetIOParams),
        In("SetIOParams", 2033, TSL_NET_Acc_SetIOParams),
        Text("GetSystemInfo", 2034, sizeof(Np_AccSystemInfo), TSL_NET_Acc_GetSystemInfo),
        Out("GetFlashInfo", 2035, None(), TSL_NET_Acc_GetFlashInfo),
        InOut("GetCardGroupInfo", 2037, TSL_NET_Acc_GetCardGroupInfo),
        In("DeleteCardGroupSingle", 2038, TSL_NET_Acc_DeleteCardGroupSingle),
        In("SetCardGroupSingle", 2039, TSL_NET_Acc_SetCardGroupSingle),
        In("ClearCardGroupInfo", 2040, TSL_NET_Acc_ClearCardGroupInfo),
        Text("GetReaderId", 2041, 32, TSL_NET_Acc_GetReaderId),
        In("SetReaderId", 2042, TSL_NET_Acc_SetReaderId),
        InOut("GetEvent", 1035, TSL_NET_Acc_GetEvent),
        Setter("SetEventCallback", 1036, Mode(1),
               [](int h) { return TSL_NET_Acc_SetEventCallback(h, [](int, Np_AccEventInfo) {}); }),
        Setter("SetEventCallbackFull", 1036, Mode(2),
               [](int h) { return TSL_NET_Acc_SetEventCallbackFull(h, [](int, Np_AccEventInfo) {}); }),
        Setter("SetEventCallback pointer", 1036, Mode(1),
               [](int h) { return TSL_NET_Acc_SetEventCallback(h, Ignore); }),
        Setter("SetEventCallbackFull pointer", 1036, Mode(2),
               [](int h) { return TSL_NET_Acc_SetEventCallbackFull(h, Ignore); }),
        Setter("SetEventCallback null", 1037, None(),
               [](int h) { return TSL_NET_Acc_SetEventCallback(h, TSL_AccEventCallback{}); }),
        Setter("SetEventCallbackFull empty", 1037, None(),
               [](int h) { return TSL_NET_Acc_SetEventCallbackFull(h, AccCallback{}); }),
    };
}

TEST(Acc, EveryExportSendsItsRequestAndCopiesItsReplyWhole) {
    SimLogin acc(kAcc);
    ASSERT_GT(acc.handle, 0);
    // Every row is checked against the one login made above, in table order.
    for (const ExportRow& row : Exports()) CheckRow(acc, kAcc, row);
}

TEST(Acc, ExportsRefuseUnknownHandlesAndOtherFamilies) {
    SimLogin acc(kAcc);
    SimLogin ntp(TSL_DEVICE_NTP);
    ASSERT_GT(acc.handle, 0);
    ASSERT_GT(ntp.handle, 0);
    // The NTP login gives a live handle of another family, so CheckFrame has something other than
    // the access controller to try each row on.
    for (const ExportRow& row : Exports()) CheckFrame(acc, ntp, row);
}

TEST(Acc, SettingsReadBackAsTheyWereSet) {
    // Each Kind names a setter, a getter and, where the family has them, delete and clear exports,
    // with nullptr otherwise; the flag is true for the kinds whose getter the export table keys
    // with RecordKey(), and false for Anti and Device, whose getters take None().
    const std::vector<StoredKind> kinds = {
        Kind("Channel", true, TSL_NET_Acc_SetChannelInfo, TSL_NET_Acc_GetChannelInfo, nullptr, nullptr),
        Kind("MultiLock", true, TSL_NET_Acc_SetMultiLockInfo, TSL_NET_Acc_GetMultiLockInfo,
             TSL_NET_Acc_DeleteMultiLockInfo, TSL_NET_Acc_ClearMultiLockInfo),
        Kind("MultiCard", true, TSL_NET_Acc_SetMultiCardInfo, TSL_NET_Acc_GetMultiCardInfo,
             TSL_NET_Acc_DeleteMultiCardInfo, TSL_NET_Acc_ClearMultiCardInfo),
        Kind("Linkage", true, TSL_NET_Acc_SetLinkageInfo, TSL_NET_Acc_GetLinkageInfo,
             TSL_NET_Acc_DeleteLinkageInfo, TSL_NET_Acc_ClearLinkageInfo),
        Kind("WorkMode", true, TSL_NET_Acc_SetWorkModeParams, TSL_NET_Acc_GetWorkModeParams,
             TSL_NET_Acc_DeleteWorkModeParams, TSL_NET_Acc_ClearWorkModeParams),
        Kind("IOParams", true, TSL_NET_Acc_SetIOParams, TSL_NET_Acc_GetIOParams, nullptr, nullptr),
        Kind("Anti", false, TSL_NET_Acc_SetAntiInfo, TSL_NET_Acc_GetAntiInfo, nullptr,
             TSL_NET_Acc_ClearAntiInfo),
        Kind("Device", false, TSL_NET_Acc_SetDeviceInfo, TSL_NET_Acc_GetDeviceInfo, nullptr, nullptr),
    };
    SimLogin acc(kAcc);
    ASSERT_GT(acc.handle, 0);
    // One login serves all eight kinds, one after another.
    for (const StoredKind& kind : kinds) CheckStored(acc.handle, kind);
}

Np_AccCardInfo Card(const std::string& number, uint8_t seed) {
    // Patterned fills every byte from the seed; then cardNo is zeroed and the number copied in,
    // cut at the field's size, so a 32-character number fills the field with no NUL.
    auto card = Patterned<Np_AccCardInfo>(seed);
    std::memset(card.cardNo, 0, sizeof card.cardNo);
    std::memcpy(card.cardNo, number.data(), std::min(number.size(), sizeof card.cardNo));
    return card;
}

Np_AccCardInfo Query(const std::string& number) {
    // Every byte but the number keeps the 0x66 pattern, so a reply copied whole must overwrite all
    // of it; unlike Card there is no cut, so number must fit cardNo.
    auto query = Patterned<Np_AccCardInfo>(0x66);
    std::memset(query.cardNo, 0, sizeof query.cardNo);
    std::memcpy(query.cardNo, number.data(), number.size());
    return query;
}

TEST(Acc, CardsCardGroupsAndReadersReadBack) {
    SimLogin acc(kAcc);
    const int h = acc.handle;
    ASSERT_GT(h, 0);
    const auto a = Card("1000000001", 11), b = Card("1000000002", 12);
    ASSERT_EQ(TSL_NET_Acc_SetCardInfo(h, a), 0);
    ASSERT_EQ(TSL_NET_Acc_SetCardInfo(h, b), 0);
    auto read = Query("1000000001");
    ASSERT_EQ(TSL_NET_Acc_GetCardInfo(h, &read), 0);
    // The whole stored record comes back, not just its number.
    EXPECT_EQ(BytesOf(read), BytesOf(a));

    auto changed = a;
    std::strcpy(changed.userName, "changed");
    ASSERT_EQ(TSL_NET_Acc_ModCardInfo(h, changed), 0);
    // Modifying a card that was never set is refused, and the device's answer arrives as -1008.
    EXPECT_EQ(TSL_NET_Acc_ModCardInfo(h, Card("1000000009", 1)), -1008);
    read = Query("1000000001");
    ASSERT_EQ(TSL_NET_Acc_GetCardInfo(h, &read), 0);
    EXPECT_EQ(BytesOf(read), BytesOf(changed));

    // A card that is gone comes back as the empty first slot of the list.
    ASSERT_EQ(TSL_NET_Acc_DeleteCardInfo(h, "1000000001"), 0);
    read = Query("1000000001");
    ASSERT_EQ(TSL_NET_Acc_GetCardInfo(h, &read), 0);
    EXPECT_EQ(BytesOf(read), Bytes(sizeof read, 0));
    read = Query("1000000002");
    ASSERT_EQ(TSL_NET_Acc_GetCardInfo(h, &read), 0);
    EXPECT_EQ(BytesOf(read), BytesOf(b));
    ASSERT_EQ(TSL_NET_Acc_ClearCardInfo(h), 0);
    // read still carries b's number from the read before, yet after ClearCardInfo it too comes
    // back as all zeros.
    ASSERT_EQ(TSL_NET_Acc_GetCardInfo(h, &read), 0);
    EXPECT_EQ(BytesOf(read), Bytes(sizeof read, 0));

    Np_AccCardGroupInfo group{};
    std::strcpy(group.cardNo, "1000000002");
    auto groupsOf = [&] {
        Np_AccCardGroupList list;
        // The 0xEE fill shows that the getter writes all four group slots, zeros included.
        std::memset(&list, 0xEE, sizeof list);
        EXPECT_EQ(TSL_NET_Acc_GetCardGroupInfo(h, group, &list), 0);
        return Bytes(list.groups, list.groups + 4);
    };
    // Setting group 3 twice keeps a single 3, so the list reads {3, 7, 0, 0}; deleting 3 then
    // moves 7 to the front.
    for (uint8_t g : {3, 7, 3}) {
        group.groupNo = g;
        ASSERT_EQ(TSL_NET_Acc_SetCardGroupSingle(h, group), 0);
    }
    EXPECT_EQ(groupsOf(), (Bytes{3, 7, 0, 0}));
    group.groupNo = 3;
    ASSERT_EQ(TSL_NET_Acc_DeleteCardGroupSingle(h, group), 0);
    EXPECT_EQ(groupsOf(), (Bytes{7, 0, 0, 0}));
    // ClearCardGroupInfo takes the record as well; only its card number is set here.
    group.groupNo = 0;
    ASSERT_EQ(TSL_NET_Acc_ClearCardGroupInfo(h, group), 0);
    EXPECT_EQ(groupsOf(), (Bytes{0, 0, 0, 0}));

    Np_AccReaderId reader{};
    std::strcpy(reader.serialNo, "SN-0042-ABCDEFG");
    reader.address = 4;
    ASSERT_EQ(TSL_NET_Acc_SetReaderId(h, reader), 0);
    Np_AccReaderId ask{};
    ask.address = 4;
    char serial[32];
    // Fifteen characters went in; the 32-byte answer must be those characters followed by 17 zeros
    // over the 0xEE fill, so the whole field is written.
    std::memset(serial, 0xEE, sizeof serial);
    ASSERT_EQ(TSL_NET_Acc_GetReaderId(h, ask, serial), 0);
    Bytes expected(32, 0);
    std::memcpy(expected.data(), "SN-0042-ABCDEFG", 15);
    EXPECT_EQ(Bytes(serial, serial + 32), expected);

    Np_EventQuery query{};
    Np_AccEventList events{};
    auto stored = Patterned<Np_AccEventList>(5);
    // The event log is seeded directly on the simulated device, and the list must come back byte
    // for byte.
    acc.device->PutRecord("event", {}, BytesOf(stored));
    ASSERT_EQ(TSL_NET_Acc_GetEvent(h, query, &events), 0);
    EXPECT_EQ(BytesOf(events), BytesOf(stored));
}

// The request holds 31 characters and a NUL: a 32-character number cannot
// be sent, and cutting it would name the card with its first 31.
TEST(Acc, CardNumbersThatDoNotFitAreRefusedNotCut) {
    SimLogin acc(kAcc);
    const int h = acc.handle;
    ASSERT_GT(h, 0);
    // n31 fits along with its NUL, while n32 fills the whole 32-byte field; both can be stored
    // because SetCardInfo sends whole records. The requests are then cleared so that the checks
    // below see only what the refused calls send.
    const std::string n31(31, '7'), n32 = n31 + "8";
    ASSERT_EQ(TSL_NET_Acc_SetCardInfo(h, Card(n31, 1)), 0);
    ASSERT_EQ(TSL_NET_Acc_SetCardInfo(h, Card(n32, 2)), 0);
    acc.server->ClearRequests();

    // A field of 32 characters has no NUL; nothing past it may be read.
    std::unique_ptr<char[]> exact(new char[32]);
    std::memcpy(exact.get(), n32.data(), 32);
    // Refused with -18 before anything is sent, as are the longer C string and the record whose
    // cardNo has no NUL; the refused query record keeps its bytes.
    EXPECT_EQ(TSL_NET_Acc_DeleteCardInfo(h, exact.get()), -18);
    EXPECT_EQ(TSL_NET_Acc_DeleteCardInfo(h, (n32 + "99999999").c_str()), -18);
    auto query = Card(n32, 3);
    const Bytes before = BytesOf(query);
    EXPECT_EQ(TSL_NET_Acc_GetCardInfo(h, &query), -18);
    EXPECT_EQ(BytesOf(query), before);
    EXPECT_TRUE(acc.server->RequestsFor(2000).empty());
    EXPECT_TRUE(acc.server->RequestsFor(2002).empty());

    // The 31-character card is still there, and works as any other.
    auto read = Query(n31);
    ASSERT_EQ(TSL_NET_Acc_GetCardInfo(h, &read), 0);
    EXPECT_EQ(BytesOf(read), BytesOf(Card(n31, 1)));
    // The accepted read still sends the 48-byte CardRequest; deleting the card twice gives -1008
    // the second time, since it is gone.
    EXPECT_EQ(acc.LastPayload(2000), CardRequest(n31));
    ASSERT_EQ(TSL_NET_Acc_DeleteCardInfo(h, n31.c_str()), 0);
    EXPECT_EQ(acc.LastPayload(2002), CardRequest(n31));
    EXPECT_EQ(TSL_NET_Acc_DeleteCardInfo(h, n31.c_str()), -1008);
}

TEST(Acc, CardReadThatTimesOutLeavesTheRecordZero) {
    SimLogin acc(kAcc, 200);
    ASSERT_GT(acc.handle, 0);
    // The device never answers 2000, so the read ends with -4 and the record, which held the
    // query's pattern and number, is zeroed rather than left as it was.
    acc.device->SetFault(2000, {devsim::Fault::Silent});
    auto card = Query(kNumber);
    EXPECT_EQ(TSL_NET_Acc_GetCardInfo(acc.handle, &card), -4);
    EXPECT_EQ(BytesOf(card), Bytes(sizeof card, 0));
}

TEST(Acc, RequestsCountOnTheFamilysOwnIdentities) {
    SimLogin acc(kAcc);
    const int h = acc.handle;
    ASSERT_GT(h, 0);
    Np_AccFlashInfo flash;
    Np_Time time;
    Np_AccEventList events;
    ASSERT_EQ(TSL_NET_Acc_GetFlashInfo(h, &flash), 0);
    ASSERT_EQ(TSL_NET_DEV_GetTime(h, &time), 0);
    ASSERT_EQ(TSL_NET_Acc_SetEventCallback(h, [](int, Np_AccEventInfo) {}), 0);
    ASSERT_EQ(TSL_NET_Acc_GetEvent(h, Np_EventQuery{}, &events), 0);
    ASSERT_EQ(TSL_NET_Acc_GetFlashInfo(h, &flash), 0);
    auto flashes = acc.server->RequestsFor(2035);
    auto queries = acc.server->RequestsFor(1035);
    ASSERT_EQ(flashes.size(), 2u);
    ASSERT_EQ(queries.size(), 1u);
    // With the first flash read numbered x, the query is x+1 and the second flash x+2, so neither
    // GetTime nor the subscription took a number from the counter these calls share.
    EXPECT_EQ(queries[0].head.identity, flashes[0].head.identity + 1);
    EXPECT_EQ(flashes[1].head.identity, flashes[0].head.identity + 2);
}

TEST(AccEvents, RecordsOfExactlyTheirSizeReachTheCallback) {
    SimLogin acc(kAcc);
    ASSERT_GT(acc.handle, 0);
    // Both setters are handed over, so CheckDelivery covers the plain and the Full subscriptions.
    CheckDelivery<Np_AccEventInfo>(acc, TSL_NET_Acc_SetEventCallback, TSL_NET_Acc_SetEventCallbackFull);
}

Bytes AccEvent(int32_t code) {
    // An event to push as 1800, carrying the given code and sized exactly as Np_AccEventInfo.
    return EventPayload(code, sizeof(Np_AccEventInfo));
}

TEST(AccEvents, RefusedSubscriptionKeepsThePreviousCallback) {
    SimLogin acc(kAcc);
    const int h = acc.handle;
    ASSERT_GT(h, 0);
    EventLog<Np_AccEventInfo> kept, refused;
    ASSERT_EQ(TSL_NET_Acc_SetEventCallback(h, kept.Callback()), 0);
    // The device answers the next subscriptions with result 5, which the setters return as -1005;
    // neither refused callback replaces kept, so the pushed event reaches kept alone.
    acc.device->SetFault(1036, {devsim::Fault::ResultCode, 5});
    EXPECT_EQ(TSL_NET_Acc_SetEventCallbackFull(h, refused.Callback()), -1005);
    // The static Collect tries the pointer overload, which must be refused the same way.
    EXPECT_EQ(TSL_NET_Acc_SetEventCallback(h, EventLog<Np_AccEventInfo>::Collect), -1005);
    acc.server->Push(1800, AccEvent(1));
    ASSERT_TRUE(kept.WaitFor(1));
    EXPECT_EQ(refused.Count(), 0u);
}

TEST(AccEvents, EmptyCallbackUnsubscribesWhateverTheAnswer) {
    SimLogin acc(kAcc);
    const int h = acc.handle;
    ASSERT_GT(h, 0);
    EventLog<Np_AccEventInfo> log;
    ASSERT_EQ(TSL_NET_Acc_SetEventCallbackFull(h, log.Callback()), 0);
    // Result 5 on 1037 still returns -1005, yet the callback is cleared: exactly one unsubscribe
    // request went out, with an empty payload, and an event pushed afterwards reaches nothing
    // within 100 ms.
    acc.device->SetFault(1037, {devsim::Fault::ResultCode, 5});
    EXPECT_EQ(TSL_NET_Acc_SetEventCallbackFull(h, AccCallback{}), -1005);
    ASSERT_EQ(acc.server->RequestsFor(1037).size(), 1u);
    EXPECT_TRUE(acc.LastPayload(1037).empty());
    acc.server->Push(1800, AccEvent(1));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(log.Count(), 0u);
}

// A callback running in a worker while its replacement is set: the setter
// returns only once that call is over, and the old callback never runs again.
TEST(AccEvents, ReplacedCallbackIsNotCalledAfterTheSetterReturned) {
    SimLogin acc(kAcc);
    const int h = acc.handle;
    ASSERT_GT(h, 0);
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false;
    std::atomic<int> oldCalls{0};
    std::atomic<bool> oldDone{false};
    ASSERT_EQ(TSL_NET_Acc_SetEventCallback(h,
                                           [&](int, Np_AccEventInfo) {
                                               // The old callback holds its worker until release is
                                               // set, so the replacement below is made while a
                                               // delivery is still running.
                                               ++oldCalls;
                                               std::unique_lock<std::mutex> lock(m);
                                               entered = true;
                                               cv.notify_all();
                                               cv.wait(lock, [&] { return release; });
                                               oldDone = true;
                                           }),
              0);
    acc.server->Push(1800, AccEvent(1));
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 2s, [&] { return entered; }));
    }

    EventLog<Np_AccEventInfo> next;
    std::atomic<bool> returned{false}, oldDoneAtReturn{false};
    // The setter runs on its own thread because it is expected to block until the running callback
    // returns.
    std::thread setter([&] {
        EXPECT_EQ(TSL_NET_Acc_SetEventCallback(h, next.Callback()), 0);
        oldDoneAtReturn = oldDone.load();
        returned = true;
    });
    // Once the device has seen the second 1036 request and 50 ms more have passed, the setter must
    // still be waiting for the blocked callback.
    ASSERT_TRUE(acc.server->WaitForCount(1036, 2, 2s));
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned.load());
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
        cv.notify_all();
    }
    setter.join();
    // oldDone was already true when the setter returned, so the setter waited for the old call to
    // finish.
    EXPECT_TRUE(oldDoneAtReturn.load());

    acc.server->Push(1800, AccEvent(2));
    ASSERT_TRUE(next.WaitFor(1));
    EXPECT_EQ(CodeOf(next.Events()[0].record), 2);
    // The second event reaches the new callback, and the old one ran only once.
    EXPECT_EQ(oldCalls.load(), 1);
}

TEST(AccEvents, CallbackMaySetItsOwnReplacement) {
    SimLogin acc(kAcc);
    const int h = acc.handle;
    ASSERT_GT(h, 0);
    EventLog<Np_AccEventInfo> next;
    std::mutex m;
    std::condition_variable cv;
    std::optional<int> status;
    std::atomic<int> calls{0};
    ASSERT_EQ(TSL_NET_Acc_SetEventCallback(h,
                                           [&](int handle, Np_AccEventInfo) {
                                               ++calls;
                                               // Called from inside a delivery, it must neither
                                               // deadlock nor fail; its status is passed out
                                               // through m and cv.
                                               int s = TSL_NET_Acc_SetEventCallback(handle, next.Callback());
                                               std::lock_guard<std::mutex> lock(m);
                                               status = s;
                                               cv.notify_all();
                                           }),
              0);
    acc.server->Push(1800, AccEvent(1));
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 3s, [&] { return status.has_value(); }));
        EXPECT_EQ(*status, 0);
    }
    acc.server->Push(1800, AccEvent(2));
    ASSERT_TRUE(next.WaitFor(1));
    EXPECT_EQ(CodeOf(next.Events()[0].record), 2);
    EXPECT_EQ(calls.load(), 1);
}

// Events of two devices run on two workers at once: two deliveries in one
// callback, one clearing it on its own device, the other calling Cleanup,
// which waits for the first. Both return, and so does a later Cleanup. (One
// device's events never run at once: they come one after another.)
TEST(AccEvents, TwoDeliveriesClearingAndCleaningUpBothReturn) {
    // Two controllers on separate logins, so that their events run on two workers at once.
    auto acc = std::make_unique<SimLogin>(kAcc);
    auto other = std::make_unique<SimLogin>(kAcc);
    ASSERT_GT(acc->handle, 0);
    ASSERT_GT(other->handle, 0);
    // Left to leak if a delivery hangs, so that the workers still find it.
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        int entered = 0, returned = 0;
    };
    // A raw pointer captured by copy, so a hung worker still reaches valid memory after the test's
    // locals are gone.
    auto* shared = new Shared;
    const AccCallback callback = [shared](int handle, Np_AccEventInfo) {
        int me;
        {
            std::unique_lock<std::mutex> lock(shared->m);
            // me is 0 for the first delivery to enter and 1 for the second; each waits up to 3 s
            // for the other, so both are inside the callback before either one clears it or cleans
            // up.
            me = shared->entered++;
            shared->cv.notify_all();
            shared->cv.wait_for(lock, 3s, [&] { return shared->entered >= 2; });
        }
        if (me == 0)
            TSL_NET_Acc_SetEventCallback(handle, AccCallback{});
        else
            TSL_NET_DEV_Cleanup();
        std::lock_guard<std::mutex> lock(shared->m);
        ++shared->returned;
        shared->cv.notify_all();
    };
    ASSERT_EQ(TSL_NET_Acc_SetEventCallback(acc->handle, callback), 0);
    ASSERT_EQ(TSL_NET_Acc_SetEventCallback(other->handle, callback), 0);
    acc->server->Push(1800, AccEvent(1));
    other->server->Push(1800, AccEvent(2));
    std::unique_lock<std::mutex> lock(shared->m);
    if (!shared->cv.wait_for(lock, 10s, [&] { return shared->returned == 2; })) {
        // The library cannot unload now either; end without waiting for it.
        ADD_FAILURE() << "a delivery never returned (" << shared->entered << " entered)";
        std::fflush(stdout);
        // std::_Exit skips atexit handlers and static destructors, so the output is flushed first.
        std::_Exit(1);
    }
    lock.unlock();
    // Cleanup has already run inside a delivery, so the handles are set to 0 before the logins are
    // destroyed.
    acc->handle = 0;
    other->handle = 0;
    acc.reset();
    other.reset();
    // A second Cleanup, with no delivery running, must return 0; shared is freed only after it.
    EXPECT_EQ(TSL_NET_DEV_Cleanup(), 0);
    delete shared;
}

}  // namespace
