#pragma once

#include <QString>
#include <QList>

#include <pugixml.hpp>

namespace tessaro::office {

// Helpers shared by the reader and the template filler for package parts and their
// relationships. Part names carry no leading slash ("xl/workbook.xml").

// The element's name without its namespace prefix.
const char *localName(const pugi::xml_node &node);
pugi::xml_node child(const pugi::xml_node &node, const char *local);
// The attribute whose name ends with ":local" or equals "local".
pugi::xml_attribute attribute(const pugi::xml_node &node, const char *local);

// The part a relationship of `sourcePart` points at, or "" when the target leaves the package.
QString resolveTarget(const QString &sourcePart, const QString &target);
// "xl/worksheets/sheet1.xml" -> "xl/worksheets/_rels/sheet1.xml.rels".
QString relsPartOf(const QString &part);

struct Relationship
{
    QString id, type, target;  // target already resolved to a part name ("" when external/unsafe)
    bool external = false;
};
QList<Relationship> parseRelationships(const QByteArray &xml, const QString &sourcePart);
bool parseXml(pugi::xml_document &doc, const QByteArray &xml);

}
