/*
 * Makes a deterministic goods table for the benchmarks. `goodsFields` gives the 20 columns in a
 * fixed order, with the first marked as the key. `goodsPacket` writes rows straight into a packet
 * in that same order, deriving every value from the row index alone, so equal row counts always
 * yield equal packets. `residentBytes` reads this process's resident memory from /proc.
 */
#pragma once

// A goods table as the client holds it: 20 columns of the usual kinds, deterministic values.

#include "core/data/DateTimeValue.h"
#include "core/data/Packet.h"

#include <fstream>
#include <string>

namespace tessaro::bench {

inline QList<FieldDef> goodsFields()
{
    const char *const defs[][2] = {
        {"GoodsNo", "int"},           {"GoodsCode", "varchar(255)"},   {"GoodsName", "nvarchar(3072)"},
        {"ShortName", "nvarchar(255)"}, {"Barcode", "varchar(255)"},   {"Specification", "nvarchar(255)"},
        {"Unit", "nvarchar(255)"},     {"GoodsTypeNo", "int"},         {"BrandNo", "int"},
        {"SupplierNo", "int"},         {"PurchasePrice", "numeric(18,2)"}, {"SalePrice", "numeric(18,2)"},
        {"RetailPrice", "numeric(18,2)"}, {"TaxRate", "numeric(4,2)"}, {"Weight", "numeric(18,3)"},
        {"StopFlag", "bit"},           {"CreateDate", "datetime"},     {"EditDate", "datetime"},
        {"EditorNo", "int"},           {"Remark", "nvarchar(3072)"},
    };
    QList<FieldDef> fields;
    // Only the first field, GoodsNo, is flagged as the key, because `fields` is still empty when
    // it is added.
    for (const auto &d : defs)
        fields.append(*FieldDef::fromSqlType(QString::fromLatin1(d[0]), QString::fromLatin1(d[1]),
                                             fields.isEmpty() ? FieldKey : 0));
    return fields;
}

// Writes `rows` goods rows straight into a packet.
inline QByteArray goodsPacket(int rows)
{
    static const char *const names[] = {"男士纯棉T恤", "女士连衣裙", "儿童运动鞋", "不锈钢保温杯",
                                        "无线蓝牙耳机", "办公椅", "Ceramic Mug", "LED台灯"};
    static const char *const specs[] = {"XL/白色", "M/黑色", "36码", "500ml", "标准", "S/红色"};
    static const char *const units[] = {"件", "双", "个", "台", "套"};
    PacketWriter w(goodsFields());
    // For example, 1,000,000 rows reserve 170,004,096 bytes up front.
    w.reserve(std::size_t(rows) * 170 + 4096);
    const std::int64_t base = *DateTimeValue::fromDate(QDate(2020, 1, 1));
    char buf[64];
    for (int i = 0; i < rows; ++i) {
        // Unsigned multiplication wraps, so h is a fixed function of i that varies strongly from
        // row to row; every column below takes a different slice of it.
        const unsigned h = unsigned(i) * 2654435761u;
        // Each row has to add exactly 20 values, in the order of `goodsFields`; a null counts as
        // one value.
        w.beginRow();
        w.addInt32(i + 1);
        // The length snprintf returns is the view's size, so only the characters just written are
        // added.
        w.addTextUtf8(QByteArrayView(buf, std::snprintf(buf, sizeof buf, "G%07d", i + 1)));
        w.addTextUtf8(QByteArrayView(buf, std::snprintf(buf, sizeof buf, "%s 款%06u", names[h % 8], h % 1000000)));
        if (h % 2)
            w.addTextUtf8(QByteArrayView(buf, std::snprintf(buf, sizeof buf, "%s%u", names[(h >> 3) % 8], h % 100)));
        else
            w.addNull();
        // h has at most 10 digits, so padding to 11 always gives a 13-character barcode.
        w.addTextUtf8(QByteArrayView(buf, std::snprintf(buf, sizeof buf, "69%011u", h)));
        w.addTextUtf8(specs[(h >> 5) % 6]);
        w.addTextUtf8(units[(h >> 7) % 5]);
        w.addInt32(int(h % 200));
        w.addInt32(int((h >> 8) % 50));
        w.addInt32(int((h >> 4) % 3000));
        w.addCurrency(Currency::fromRaw(std::int64_t(h % 100000) * 100));
        w.addCurrency(Currency::fromRaw(std::int64_t(h % 150000) * 100));
        w.addCurrency(Currency::fromRaw(std::int64_t(h % 200000) * 100));
        w.addCurrency(Currency::fromRaw(std::int64_t((h >> 9) % 3) * 65000));
        w.addCurrency(Currency::fromRaw(std::int64_t(h % 5000) * 10));
        w.addBool(h % 17 == 0);
        // CreateDate moves forward one minute per row: row 10 is base + 600,000 ms. EditDate falls
        // within the same day after it.
        w.addDateTimeMs(base + std::int64_t(i) * 60000);
        w.addDateTimeMs(base + std::int64_t(i) * 60000 + std::int64_t(h % 86400) * 1000);
        w.addInt32(int(h % 40));
        // About one row in five gets a remark; the rest stay null.
        if (h % 5 == 0)
            w.addTextUtf8(QByteArrayView(buf, std::snprintf(buf, sizeof buf, "备注：第%d批到货", i % 977)));
        else
            w.addNull();
        w.endRow();
    }
    return w.finish();
}

// Resident memory of this process in bytes (VmRSS).
inline std::size_t residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::size_t(std::stoull(line.substr(6))) * 1024;
    }
    // Also reached when the file cannot be opened, so 0 means "unknown", not "empty".
    return 0;
}

}
