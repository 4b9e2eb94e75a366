#pragma once
// Every message box, question and file or folder chooser of the program goes through this
// interface. The program installs the widget implementation (core_ui); tests install a scripted
// one (tests/support/scriptedmensagens.h) that records what was shown and gives chosen answers.
// Services take a Mensagens& in their constructor; forms may use the installed one.

#include <QString>
#include <optional>

class Mensagens {
public:
    enum class Icone { Nenhum, Informacao, Atencao, Erro, Pergunta };

    virtual ~Mensagens() = default;

    // A modal box with one OK button. `texto` is shown as given (no user prefix added here).
    virtual void mostra(Icone icone, const QString& texto, const QString& titulo) = 0;
    // A Yes/No question; true on Yes.
    virtual bool pergunta(const QString& texto, const QString& titulo) = 0;
    // A line of text typed by the user; nullopt when cancelled. `senha` hides what is typed.
    virtual std::optional<QString> pedeTexto(const QString& titulo, const QString& rotulo,
                                             const QString& valorInicial = {}, bool senha = false) = 0;
    // File and folder choosers; an empty text when cancelled. `filtro` in Qt's form
    // ("Planilhas (*.xlsx *.ods)").
    virtual QString arquivoParaAbrir(const QString& titulo, const QString& pasta, const QString& filtro) = 0;
    virtual QString arquivoParaSalvar(const QString& titulo, const QString& sugestao, const QString& filtro) = 0;
    virtual QString pasta(const QString& titulo, const QString& inicial) = 0;
};

// The implementation in use. Until one is installed, a silent one answers No / cancel, so a
// process without screens never blocks on a question.
Mensagens& mensagens();
// Installs `m` (not owned; must outlive its use) and returns the previous one.
Mensagens* instalaMensagens(Mensagens* m);

// Installs a Mensagens for the life of a scope and restores the previous one afterwards.
class MensagensInstaladas {
public:
    explicit MensagensInstaladas(Mensagens& m) : anterior_(instalaMensagens(&m)) {}
    ~MensagensInstaladas() { instalaMensagens(anterior_); }
    MensagensInstaladas(const MensagensInstaladas&) = delete;
    MensagensInstaladas& operator=(const MensagensInstaladas&) = delete;

private:
    Mensagens* anterior_;
};
