#pragma once
// A Mensagens for tests: records every box and question, answers from a script.

#include "core/mensagens.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <functional>

class ScriptedMensagens final : public Mensagens {
public:
    struct Registro {
        Icone icone;
        QString texto;
        QString titulo;
    };

    // Answers for the next questions, in order; when the queue is empty `respostaPadrao` is used.
    QQueue<bool> respostas;
    bool respostaPadrao = false;
    // Answers for text prompts and file/folder choosers (empty queue: cancelled).
    QQueue<std::optional<QString>> textos;
    QQueue<QString> arquivos;

    QList<Registro> registros; // boxes and questions, in the order shown
    // Called as each box is shown (what the screen looks like behind it); may be empty.
    std::function<void(const Registro&)> aoMostrar;

    void mostra(Icone icone, const QString& texto, const QString& titulo) override
    {
        registros.append({icone, texto, titulo});
        if (aoMostrar)
            aoMostrar(registros.last());
    }
    bool pergunta(const QString& texto, const QString& titulo) override
    {
        registros.append({Icone::Pergunta, texto, titulo});
        return respostas.isEmpty() ? respostaPadrao : respostas.dequeue();
    }
    std::optional<QString> pedeTexto(const QString& titulo, const QString& rotulo, const QString&, bool) override
    {
        registros.append({Icone::Nenhum, rotulo, titulo});
        return textos.isEmpty() ? std::nullopt : textos.dequeue();
    }
    QString arquivoParaAbrir(const QString&, const QString&, const QString&) override { return proximoArquivo(); }
    QString arquivoParaSalvar(const QString&, const QString&, const QString&) override { return proximoArquivo(); }
    QString pasta(const QString&, const QString&) override { return proximoArquivo(); }

    // Texts shown so far, for QCOMPARE against expected lists.
    QStringList textosMostrados() const
    {
        QStringList l;
        for (const auto& r : registros)
            l << r.texto;
        return l;
    }
    const Registro& ultimo() const { return registros.last(); }
    void limpa() { registros.clear(); }

private:
    QString proximoArquivo() { return arquivos.isEmpty() ? QString() : arquivos.dequeue(); }
};
