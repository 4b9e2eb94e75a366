#pragma once
// The message boxes, questions and file choosers of the program, on Qt's standard dialogs.
// Installed by the program at start (instalaMensagens); each box is modal over the window that
// asked (PosicaoDialogos::janelaAtual), and centred on it.

#include "core/mensagens.h"

class QWidget;

class MensagensQt final : public Mensagens {
public:
    void mostra(Icone icone, const QString& texto, const QString& titulo) override;
    // Buttons "Sim" and "Não"; "Sim" is the default button, Esc answers "Não".
    bool pergunta(const QString& texto, const QString& titulo) override;
    std::optional<QString> pedeTexto(const QString& titulo, const QString& rotulo,
                                     const QString& valorInicial = {}, bool senha = false) override;
    QString arquivoParaAbrir(const QString& titulo, const QString& pasta, const QString& filtro) override;
    QString arquivoParaSalvar(const QString& titulo, const QString& sugestao, const QString& filtro) override;
    QString pasta(const QString& titulo, const QString& inicial) override;

private:
    static QWidget* janela();
};
