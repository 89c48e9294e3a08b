#pragma once

#include <QList>
#include <QSet>

namespace tessaro {

class DataSet;

// Fills the display columns of a module's library rows — the names and codes of the records
// their references point at — where they are missing. The first fill completes every row; later
// fills complete only the rows a synchronisation brought in (their display columns are empty
// while their keys are set), unless a referenced module changed, which makes the next fill
// complete every row again. A reference whose record is unknown gets an empty text, so it is
// not looked at again.
class DisplayColumnFiller
{
public:
    void setModule(int moduleNo);
    int moduleNo() const { return m_moduleNo; }
    // The modules the display columns are read from.
    const QSet<int> &referencedModules() const { return m_referenced; }
    void markAllStale() { m_full = true; }
    bool allStale() const { return m_full; }
    // Fills what is missing; the number of rows completed.
    int fill(DataSet &rows);

private:
    struct Pair
    {
        int display = -1;
        QList<int> keys;
    };
    struct DerivedColumn
    {
        int column = -1;
        int source = -1;
        bool always = false;
    };
    QList<Pair> pairsOf(const DataSet &rows) const;
    static QList<DerivedColumn> derivedOf(const DataSet &rows);
    bool needsFill(const DataSet &rows, int row, const QList<Pair> &pairs, const QList<DerivedColumn> &derived) const;
    static void clearNulls(DataSet &rows, int row, const QList<Pair> &pairs);

    int m_moduleNo = 0;
    QSet<int> m_referenced;
    bool m_full = true;
};

}
