#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TBevel;
struct ProgramValues;

// The About box: created once at start-up, after the main window, and shown modally on request.
// Its texts are set when it is created; Enter closes it, whatever modifier is held.
class TAboutDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int VK_RETURN = 13;

    explicit TAboutDialog(const ProgramValues &values, QWidget *parent = nullptr);

    void FormKeyDown(QObject *sender, quint16 &key, Qt::KeyboardModifiers shift);

public slots:
    void CloseButClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createComponents();
    void FormCreate();

    const ProgramValues &m_values;
    QLabel *m_aboutIco = nullptr;
    QLabel *m_labProd = nullptr;
    QPushButton *m_closeBut = nullptr;
};
