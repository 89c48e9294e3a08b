/*
 * Helpers for reading package parts with pugixml. They match elements and attributes by local name
 * regardless of namespace prefix, resolve relationship targets against the part holding them, and
 * name a part's relationships part. parseRelationships ties these together: it parses with
 * parseXml, picks Relationship elements by local name and resolves internal targets with
 * resolveTarget.
 */
#include "office/PackagePaths.h"

#include <QStringList>

#include <cstring>

namespace tessaro::office {

const char *localName(const pugi::xml_node &node)
{
    const char *name = node.name();
    // The last colon separates the prefix, so "x:sheet" gives "sheet" and an unprefixed name is
    // returned whole.
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

pugi::xml_node child(const pugi::xml_node &node, const char *local)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        // Only element nodes match, skipping text and comments; the first match wins.
        if (c.type() == pugi::node_element && std::strcmp(localName(c), local) == 0)
            return c;
    }
    return {};
}

pugi::xml_attribute attribute(const pugi::xml_node &node, const char *local)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char *name = a.name();
        const char *colon = std::strrchr(name, ':');
        if (std::strcmp(colon ? colon + 1 : name, local) == 0)
            return a;
    }
    return {};
}

QString resolveTarget(const QString &sourcePart, const QString &target)
{
    // Targets with a backslash or "://" are refused, so the caller gets "" instead of a part name.
    if (target.isEmpty() || target.contains(u'\\') || target.contains(u"://"))
        return {};
    QStringList parts;
    // A relative target starts from the source part's folder: "xl/workbook.xml" with
    // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml". A leading "/" starts from the
    // package root.
    if (!target.startsWith(u'/')) {
        parts = sourcePart.split(u'/');
        parts.removeLast();
    }
    for (const QString &seg : target.split(u'/', Qt::SkipEmptyParts)) {
        if (seg == u".")
            continue;
        // ".." pops one folder: "xl/worksheets/sheet1.xml" with "../media/a.png" gives
        // "xl/media/a.png".
        if (seg == u"..") {
            if (parts.isEmpty())
                return {};  // would leave the package
            parts.removeLast();
            continue;
        }
        parts << seg;
    }
    return parts.join(u'/');
}

QString relsPartOf(const QString &part)
{
    // Without a slash lastIndexOf gives -1 and the folder part is empty: "a.xml" gives
    // "_rels/a.xml.rels".
    const int slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

bool parseXml(pugi::xml_document &doc, const QByteArray &xml)
{
    // No DOCTYPE processing in pugixml: entity expansion attacks do not apply.
    const pugi::xml_parse_result r = doc.load_buffer(xml.constData(), size_t(xml.size()),
                                                     pugi::parse_default | pugi::parse_ws_pcdata_single);
    return bool(r);
}

QList<Relationship> parseRelationships(const QByteArray &xml, const QString &sourcePart)
{
    QList<Relationship> out;
    pugi::xml_document doc;
    if (!parseXml(doc, xml))
        return out;
    const pugi::xml_node root = doc.document_element();
    for (pugi::xml_node r = root.first_child(); r; r = r.next_sibling()) {
        if (std::strcmp(localName(r), "Relationship") != 0)
            continue;
        Relationship rel;
        rel.id = QString::fromUtf8(r.attribute("Id").value());
        rel.type = QString::fromUtf8(r.attribute("Type").value());
        // The comparison is case-sensitive; only an exact "External" keeps the target as written.
        rel.external = QString::fromUtf8(r.attribute("TargetMode").value()) == u"External";
        if (!rel.external)
            rel.target = resolveTarget(sourcePart, QString::fromUtf8(r.attribute("Target").value()));
        else
            rel.target = QString::fromUtf8(r.attribute("Target").value());
        out << rel;
    }
    return out;
}

}
