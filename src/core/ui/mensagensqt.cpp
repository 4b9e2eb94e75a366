/*
 * Implements Mensagens with Qt's modal dialogs, each one parented to the window janela finds, so
 * it opens over that window. Each method builds its dialog, runs it with exec and turns the
 * outcome into the interface's result: nothing, a yes or no, an optional text, or a path.
 */
#include "core/ui/mensagensqt.h"

#include "core/ui/posicaodialogos.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

QWidget* MensagensQt::janela() {
    // The window that asked: the active one, or, while the window manager has not made it active
    // yet (a borderless login window), the modal dialog on top or the window holding the keyboard.
    return PosicaoDialogos::janelaAtual();
}

// Maps the interface's icon onto QMessageBox's; Nenhum keeps NoIcon. The box always shows a single
// OK button.
void MensagensQt::mostra(Icone icone, const QString& texto, const QString& titulo) {
    QMessageBox::Icon i = QMessageBox::NoIcon;
    switch (icone) {
    case Icone::Nenhum:
        break;
    case Icone::Informacao:
        i = QMessageBox::Information;
        break;
    case Icone::Atencao:
        i = QMessageBox::Warning;
        break;
    case Icone::Erro:
        i = QMessageBox::Critical;
        break;
    case Icone::Pergunta:
        i = QMessageBox::Question;
        break;
    }
    QMessageBox box(i, titulo, texto, QMessageBox::Ok, janela());
    ReservaLarguraTitulo(&box);
    box.exec();
}

bool MensagensQt::pergunta(const QString& texto, const QString& titulo) {
    QMessageBox box(QMessageBox::Question, titulo, texto, QMessageBox::NoButton, janela());
    QPushButton* sim = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    QPushButton* nao = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    box.setDefaultButton(sim);
    box.setEscapeButton(nao);
    ReservaLarguraTitulo(&box);
    box.exec();
    // Only a click on "Sim" counts as yes. Esc, which is bound to "Não", and closing the box both
    // return false.
    return box.clickedButton() == sim;
}

std::optional<QString> MensagensQt::pedeTexto(const QString& titulo, const QString& rotulo,
                                              const QString& valorInicial, bool senha) {
    QInputDialog d(janela());
    d.setWindowTitle(titulo);
    d.setLabelText(rotulo);
    d.setTextValue(valorInicial);
    d.setTextEchoMode(senha ? QLineEdit::Password : QLineEdit::Normal);
    d.setOkButtonText(QStringLiteral("OK"));
    d.setCancelButtonText(QStringLiteral("Cancelar"));
    // Cancel or closing returns nullopt, so an accepted empty text stays distinct from a cancelled
    // dialog.
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.textValue();
}

// These static QFileDialog calls return an empty string when the user cancels.
QString MensagensQt::arquivoParaAbrir(const QString& titulo, const QString& pasta, const QString& filtro) {
    return QFileDialog::getOpenFileName(janela(), titulo, pasta, filtro);
}

QString MensagensQt::arquivoParaSalvar(const QString& titulo, const QString& sugestao,
                                       const QString& filtro) {
    return QFileDialog::getSaveFileName(janela(), titulo, sugestao, filtro);
}

QString MensagensQt::pasta(const QString& titulo, const QString& inicial) {
    return QFileDialog::getExistingDirectory(janela(), titulo, inicial);
}
