/*
 * Makes one pass over the layout XML and appends a flat record per control element, stamped with
 * the id of the module start tag last seen.
 */
#include "tools/skingen/SkinLayout.h"

#include <QFile>
#include <QXmlStreamReader>

bool ReadLayoutControls(const QString& path, std::vector<LayoutControl>* controls, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "cannot read " + path;
        return false;
    }
    // The file holds its modules side by side; a root element makes it one document.
    QXmlStreamReader reader("<layout>" + QString::fromUtf8(file.readAll()) + "</layout>");
    uint32_t dialog = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        // Only element names are folded to lower case; the attribute names below must match
        // exactly.
        const QString element = reader.name().toString().toLower();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (element == "module") {
            // Holds until the next module starts: a button with id 5 after module 200 becomes
            // dialog 200, id 5.
            dialog = attributes.value("id").toUInt();
        } else if (element != "layout") {
            LayoutControl control;
            control.dialog = dialog;
            control.element = element;
            control.id = attributes.value("id").toUInt();
            control.x = attributes.value("x").toInt();
            control.y = attributes.value("y").toInt();
            control.width = attributes.value("width").toInt();
            control.height = attributes.value("height").toInt();
            control.text = attributes.value("text").toString();
            control.pic = attributes.value("pic").toString();
            controls->push_back(control);
        }
    }
    // A parse error also makes atEnd() true, so only this check tells it from a normal end;
    // controls appended before it stay in the vector.
    if (reader.hasError()) {
        *error = path + ": " + reader.errorString();
        return false;
    }
    return true;
}
