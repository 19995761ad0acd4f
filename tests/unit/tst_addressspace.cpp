#include "addresslimit.h"

#include "platform/addressspace.h"

#include <QTest>

#include <sys/mman.h>

namespace {

constexpr std::uint64_t megabyte = std::uint64_t(1) << 20;

// Whether `bytes` of fresh private memory can be mapped now (and are given back at once).
bool canMap(std::uint64_t bytes)
{
    void *mapped = ::mmap(nullptr, std::size_t(bytes), PROT_READ | PROT_WRITE,
        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED)
        return false;
    ::munmap(mapped, std::size_t(bytes));
    return true;
}

} // namespace

class TestAddressSpace final : public QObject {
    Q_OBJECT
private slots:
    void memoryLeftIsWhatCanBeMapped_data();
    void memoryLeftIsWhatCanBeMapped();
};

// What memoryLeft says is what the kernel lets the process map, within a few pages that the
// test itself may take meanwhile, under either limit.
void TestAddressSpace::memoryLeftIsWhatCanBeMapped_data()
{
    QTest::addColumn<int>("resource");

    QTest::newRow("address space") << int(RLIMIT_AS);
    QTest::newRow("data") << int(RLIMIT_DATA);
}

void TestAddressSpace::memoryLeftIsWhatCanBeMapped()
{
    QFETCH(int, resource);
    if (!addressSpaceLimitsWork)
        QSKIP("AddressSanitizer maps memory of its own beyond any limit");

    rlimit as = {};
    rlimit data = {};
    QVERIFY(::getrlimit(RLIMIT_AS, &as) == 0 && ::getrlimit(RLIMIT_DATA, &data) == 0);
    if (as.rlim_cur == RLIM_INFINITY && data.rlim_cur == RLIM_INFINITY) {
        QVERIFY(!memoryLeft());
        QVERIFY(memoryFits(UINT64_MAX));
    }

    constexpr std::uint64_t room = 64 * megabyte;
    AddressSpaceLimit limit(room, resource);
    QVERIFY(limit.ok());
    const std::optional<std::uint64_t> told = memoryLeft();
    const std::uint64_t left = told.value_or(0);
    const bool mapsLess = canMap(left - 4 * megabyte);
    const bool mapsMore = canMap(left + 4 * megabyte);
    const bool fitsLess = memoryFits(left - 4 * megabyte);
    const bool fitsMore = memoryFits(left + 4 * megabyte);
    limit.lift();
    QVERIFY(told);
    QVERIFY2(left < room + 4 * megabyte && left > room - 4 * megabyte,
        qPrintable(QString::number(left)));
    QVERIFY(mapsLess);
    QVERIFY(!mapsMore);
    QVERIFY(fitsLess);
    QVERIFY(!fitsMore);
}

QTEST_GUILESS_MAIN(TestAddressSpace)
#include "tst_addressspace.moc"
