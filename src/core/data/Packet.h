#pragma once

#include "core/data/DataSet.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tessaro {

// Data packets: the binary dataset format of docs/packet-format.md.

enum class PacketForm : std::uint8_t {
    Data = 0,       // the rows of a dataset
    ChangeLog = 1,  // inserted, modified (with originals) and deleted rows
};

constexpr std::uint16_t PacketVersion = 1;
constexpr int PacketHeaderSize = 16;

// The rows of a dataset (their current values; the change log is not written).
QByteArray encodePacket(const DataSet &dataSet);
// The change log of a dataset: deleted rows, then modified rows with their originals, then
// inserted rows.
QByteArray encodeChangeLog(const DataSet &dataSet);

// Decodes a packet of either form into `out`. A change-log packet gives a dataset with
// change logging on whose rows are the inserted and modified rows (with their originals)
// and whose deletedRows() are the deleted ones. Returns an empty text on success, else
// the reason; `out` is then empty.
QString decodePacket(QByteArrayView bytes, DataSet &out);

// Bytes of a packet that arrive piece by piece (the inflating side of UnpackData), so that a
// packet is decoded without holding it whole.
class PacketSource
{
public:
    virtual ~PacketSource();
    // Size of the whole packet; counts are checked against it.
    virtual std::uint64_t size() const = 0;
    // Up to `max` next bytes into `dst`: how many, 0 when none are left, -1 on an error.
    virtual qsizetype read(char *dst, qsizetype max) = 0;
    // True once every byte was read and the source found nothing wrong.
    virtual bool atEnd() const = 0;
    virtual QString error() const = 0;
};
QString decodePacket(PacketSource &source, DataSet &out);

// True when the bytes start with the packet magic.
bool looksLikePacket(QByteArrayView bytes);

// Streaming encoder for code that produces rows without a dataset (the server writes query
// results straight into a packet). Values are added field by field in field order.
class PacketWriter
{
public:
    explicit PacketWriter(const QList<FieldDef> &fields, PacketForm form = PacketForm::Data);
    ~PacketWriter();
    PacketWriter(const PacketWriter &) = delete;
    PacketWriter &operator=(const PacketWriter &) = delete;

    void reserve(std::size_t bytes);
    // Change-log form: the state of the next record; a modified record takes two rows
    // (original values, then current values), the others one.
    void beginRecord(RowState state);
    void beginRow();
    void addNull();
    void addBool(bool value);
    void addInt32(std::int32_t value);
    void addInt64(std::int64_t value);
    void addFloat64(double value);
    void addCurrency(Currency value);
    void addDateTimeMs(std::int64_t ms);
    void addText(QStringView value);
    void addTextUtf8(QByteArrayView utf8);
    void addBlob(QByteArrayView bytes);
    void endRow();
    int recordCount() const { return m_records; }
    // The packet; the writer is spent afterwards.
    QByteArray finish();

private:
    void put(const void *bytes, std::size_t n);
    void putVarUInt(std::uint32_t v);
    FieldKind nextKind();

    QList<FieldDef> m_fields;
    PacketForm m_form;
    detail::RawBuffer m_out;
    std::size_t m_rowStart = 0;
    int m_field = -1;
    int m_records = 0;
    int m_pendingRows = 0;
};

}
