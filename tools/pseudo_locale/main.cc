// SPDX-License-Identifier: GPL-3.0-or-later
// pseudo-ts IN.ts OUT.ts: a pseudo-locale's translation file made from the
// English one. Every message of IN.ts, plural ones with their English
// forms, gets its pseudo text as a finished translation; lrelease then makes
// the .qm the window's tests load.
#include <cstdio>
#include <optional>

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "pseudo_text.h"

namespace {

struct Message {
  QString source;
  QString comment;  // the disambiguation; part of the message's key
  bool numerus = false;
  QStringList forms;  // the English plural forms, when IN.ts has them
  bool obsolete = false;
};

struct Context {
  QString name;
  QList<Message> messages;
};

// Reads the text of the element the reader stands on; false on an error.
QString text(QXmlStreamReader& xml) {
  // IncludeChildElements keeps the text of any nested elements instead of failing on them.
  return xml.readElementText(QXmlStreamReader::IncludeChildElements);
}

Message readMessage(QXmlStreamReader& xml) {
  Message m;
  m.numerus = xml.attributes().value(QStringLiteral("numerus")) == u"yes";
  while (xml.readNextStartElement()) {
    const auto name = xml.name();
    if (name == u"source") {
      m.source = text(xml);
    } else if (name == u"comment") {
      m.comment = text(xml);
    } else if (name == u"translation") {
      const auto type = xml.attributes().value(QStringLiteral("type"));
      // Obsolete and vanished messages are still read, so that write can drop them.
      m.obsolete = type == u"obsolete" || type == u"vanished";
      // Only a finished translation, one with no type attribute, supplies English plural forms.
      // Forms from unfinished translations are ignored.
      const bool finished = type.isEmpty();
      while (xml.readNextStartElement()) {
        if (xml.name() == u"numerusform") {
          const QString form = text(xml);
          // Empty forms are skipped, so `forms` may end up with a size other than 2.
          if (finished && !form.isEmpty()) m.forms << form;
        } else {
          xml.skipCurrentElement();
        }
      }
    } else {
      xml.skipCurrentElement();
    }
  }
  return m;
}

std::optional<QList<Context>> read(QFile& in, QString& error) {
  QList<Context> contexts;
  QXmlStreamReader xml(&in);
  // The root element must be TS; otherwise the file is refused before any context is read.
  if (!xml.readNextStartElement() || xml.name() != u"TS") {
    error = QStringLiteral("not a Qt translation file");
    return std::nullopt;
  }
  // readNextStartElement also returns false on a parse error, so the loops end and the error is
  // caught by the hasError check after them.
  while (xml.readNextStartElement()) {
    if (xml.name() != u"context") {
      xml.skipCurrentElement();
      continue;
    }
    Context c;
    while (xml.readNextStartElement()) {
      if (xml.name() == u"name") {
        c.name = text(xml);
      } else if (xml.name() == u"message") {
        c.messages << readMessage(xml);
      } else {
        xml.skipCurrentElement();
      }
    }
    // A context is kept even when it has no messages, and its name is still written.
    contexts << c;
  }
  if (xml.hasError()) {
    error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    return std::nullopt;
  }
  return contexts;
}

void write(QXmlStreamWriter& xml, const QList<Context>& contexts) {
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeDTD(QStringLiteral("<!DOCTYPE TS>"));
  xml.writeStartElement(QStringLiteral("TS"));
  xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.1"));
  // English plural rules: the forms are the English ones, made longer.
  xml.writeAttribute(QStringLiteral("language"), QStringLiteral("en"));
  for (const Context& c : contexts) {
    xml.writeStartElement(QStringLiteral("context"));
    xml.writeTextElement(QStringLiteral("name"), c.name);
    for (const Message& m : c.messages) {
      // Obsolete messages and messages with an empty source are left out of OUT.ts.
      if (m.obsolete || m.source.isEmpty()) continue;
      xml.writeStartElement(QStringLiteral("message"));
      if (m.numerus) xml.writeAttribute(QStringLiteral("numerus"), QStringLiteral("yes"));
      xml.writeTextElement(QStringLiteral("source"), m.source);
      if (!m.comment.isEmpty()) xml.writeTextElement(QStringLiteral("comment"), m.comment);
      xml.writeStartElement(QStringLiteral("translation"));
      if (m.numerus) {
        // Under the "en" plural rules two forms are written. If IN.ts did not give exactly two,
        // the source is used for both.
        const QStringList forms = m.forms.size() == 2 ? m.forms : QStringList{m.source, m.source};
        for (const QString& form : forms) {
          xml.writeTextElement(QStringLiteral("numerusform"), quorvel::pseudo::Text(form));
        }
      } else {
        // writeCharacters escapes markup characters, so tags kept by Text come out escaped and are
        // read back as the same text.
        xml.writeCharacters(quorvel::pseudo::Text(m.source));
      }
      xml.writeEndElement();  // translation
      xml.writeEndElement();  // message
    }
    xml.writeEndElement();  // context
  }
  xml.writeEndElement();  // TS
  xml.writeEndDocument();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  // Exits with 2 on wrong usage and with 1 on any read or write error.
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: pseudo-ts IN.ts OUT.ts\n");
    return 2;
  }
  QFile in(args[1]);
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "pseudo-ts: %s: %s\n", qPrintable(args[1]), qPrintable(in.errorString()));
    return 1;
  }
  QString error;
  const std::optional<QList<Context>> contexts = read(in, error);
  if (!contexts) {
    std::fprintf(stderr, "pseudo-ts: %s: %s\n", qPrintable(args[1]), qPrintable(error));
    return 1;
  }
  // QSaveFile writes to a temporary file and replaces OUT.ts only on commit, so a failed run
  // leaves the old OUT.ts in place.
  QSaveFile out(args[2]);
  if (!out.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "pseudo-ts: %s: %s\n", qPrintable(args[2]), qPrintable(out.errorString()));
    return 1;
  }
  QXmlStreamWriter xml(&out);
  write(xml, *contexts);
  // If the writer failed, commit is not called and the save is discarded.
  if (xml.hasError() || !out.commit()) {
    std::fprintf(stderr, "pseudo-ts: %s: %s\n", qPrintable(args[2]), qPrintable(out.errorString()));
    return 1;
  }
  return 0;
}
