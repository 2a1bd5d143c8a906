#pragma once

#include <QApplication>
#include <QPalette>
#include <QTest>

// A dark desktop theme for the life of one object: light text on dark ground everywhere.
class DarkTheme
{
public:
    static inline const QColor Ground{0x35, 0x35, 0x35};
    static inline const QColor Field{0x20, 0x20, 0x20};
    static inline const QColor Ink{0xee, 0xee, 0xee};

    DarkTheme() : m_saved(QApplication::palette())
    {
        QPalette dark(Ground);
        dark.setColor(QPalette::Base, Field);
        dark.setColor(QPalette::Text, Ink);
        dark.setColor(QPalette::WindowText, Ink);
        dark.setColor(QPalette::ButtonText, Ink);
        QApplication::setPalette(dark);
    }
    ~DarkTheme() { QApplication::setPalette(m_saved); }
    DarkTheme(const DarkTheme &) = delete;
    DarkTheme &operator=(const DarkTheme &) = delete;

private:
    QPalette m_saved;
};

// The rows of a test that runs in Qt's default light palette and in a dark one: a column "dark".
inline void addPaletteRows()
{
    QTest::addColumn<bool>("dark");
    QTest::addRow("Qt's default light palette") << false;
    QTest::addRow("a dark palette") << true;
}
