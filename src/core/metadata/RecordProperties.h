#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <vector>

namespace tessaro {

// The kinds of properties the module, field and SQL records have.
enum class PropertyType {
    Integer,
    Boolean,
    Text,
    IntegerList,
};

// One property of a record type: its name and where it lives in the record.
template<typename Record>
struct PropertyInfo
{
    QString name;
    PropertyType type = PropertyType::Text;
    int Record::*integer = nullptr;
    bool Record::*boolean = nullptr;
    QString Record::*text = nullptr;
    QList<int> Record::*integerList = nullptr;

    static PropertyInfo of(const char *name, int Record::*m)
    {
        PropertyInfo p;
        p.name = QString::fromLatin1(name);
        p.type = PropertyType::Integer;
        p.integer = m;
        return p;
    }
    static PropertyInfo of(const char *name, bool Record::*m)
    {
        PropertyInfo p;
        p.name = QString::fromLatin1(name);
        p.type = PropertyType::Boolean;
        p.boolean = m;
        return p;
    }
    static PropertyInfo of(const char *name, QString Record::*m)
    {
        PropertyInfo p;
        p.name = QString::fromLatin1(name);
        p.type = PropertyType::Text;
        p.text = m;
        return p;
    }
    static PropertyInfo of(const char *name, QList<int> Record::*m)
    {
        PropertyInfo p;
        p.name = QString::fromLatin1(name);
        p.type = PropertyType::IntegerList;
        p.integerList = m;
        return p;
    }
};

// The properties of a record type in declared order, found by name ignoring ASCII case (the
// way columns of a dataset are matched to them).
template<typename Record>
class PropertyTable
{
public:
    PropertyTable(std::initializer_list<PropertyInfo<Record>> properties) : m_properties(properties)
    {
        for (int i = 0; i < int(m_properties.size()); ++i)
            m_index.insert(m_properties[std::size_t(i)].name.toLower(), i);
    }

    const std::vector<PropertyInfo<Record>> &all() const { return m_properties; }

    const PropertyInfo<Record> *find(QStringView name) const
    {
        const auto it = m_index.constFind(name.toString().toLower());
        return it == m_index.cend() ? nullptr : &m_properties[std::size_t(*it)];
    }

    // Copies every property from source to target except the named ones.
    void copy(const Record &source, Record &target, std::initializer_list<const char *> except = {}) const
    {
        for (const auto &p : m_properties) {
            bool skip = false;
            for (const char *e : except) {
                if (p.name == QLatin1String(e)) {
                    skip = true;
                    break;
                }
            }
            if (skip)
                continue;
            switch (p.type) {
            case PropertyType::Integer: target.*(p.integer) = source.*(p.integer); break;
            case PropertyType::Boolean: target.*(p.boolean) = source.*(p.boolean); break;
            case PropertyType::Text: target.*(p.text) = source.*(p.text); break;
            case PropertyType::IntegerList: target.*(p.integerList) = source.*(p.integerList); break;
            }
        }
    }

private:
    std::vector<PropertyInfo<Record>> m_properties;
    QHash<QString, int> m_index;
};

}
