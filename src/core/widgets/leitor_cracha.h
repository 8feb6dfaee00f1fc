#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <vector>

class QKeyEvent;

// The badge reader, heard by the application rather than by the widget that has the keyboard.
// A reader types like a keyboard, a character every few milliseconds, and ends with Enter;
// people type far slower. Installed on the application (while the logging pages are shown), it
// holds back printable keys that might start a read; a burst at reader speed that ends with
// Enter and has the badge's form is a read: its keys never reach any control, and lido() says
// the code. Keys that turn out not to be a read (too slow, cut short, another form, a key with
// Ctrl or Alt) reach the control that had the keyboard, unchanged and in order: at once when they
// cannot begin a badge (a quantity's digits), a moment later when they might have.
// A burst at reader speed ending in Enter that only has the badge's form once read as a reader
// in another keyboard layout would have typed it (lower case, shifted digits) is a read too;
// one that has no such form is not typed anywhere: leituraInvalida() names it.
class LeitorCracha : public QObject {
    Q_OBJECT
public:
    // Longest pause between two keys of a read. ORVANTO_LEITOR_INTERVALO_MS sets it.
    static constexpr int kIntervaloMaxMs = 35;
    // Fewest characters of a burst taken for a reader's (shorter ones are a person's).
    static constexpr int kMinimoCaracteres = 4;
    // The badge's form. ORVANTO_FORMATO_CRACHA sets it (a regular expression of the whole code).
    static QString formatoPadrao() { return QStringLiteral("CR\\d+"); }

    explicit LeitorCracha(QObject *parent = nullptr);
    ~LeitorCracha() override;

    // Starts or stops listening to the application's keys (stopping hands back what it holds).
    void setAtivo(bool ativo);
    [[nodiscard]] bool ativo() const { return _ativo; }
    void setIntervaloMaxMs(int ms) { _intervaloMs = ms; }
    void setFormato(const QString &expressao);

    // The code a burst reads as, or empty: the text itself when it has the form, else as the
    // text a reader in another layout would have typed for a code of that form.
    [[nodiscard]] QString codigoDe(const QString &texto) const;
    // Whether more keys could still make `texto` a badge (in this layout or another).
    [[nodiscard]] bool podeSerCracha(const QString &texto) const;

Q_SIGNALS:
    void lido(const QString &codigo);
    void leituraInvalida(const QString &texto);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Tecla {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QPointer<QWidget> alvo;
    };
    // Hands what it holds to the controls it was meant for, in order.
    void devolver();
    bool tecla(QWidget *alvo, QKeyEvent *e);

    bool _ativo = false;
    bool _reenviando = false;
    int _intervaloMs = kIntervaloMaxMs;
    QRegularExpression _formato;
    std::vector<Tecla> _retidas;
    QElapsedTimer _ultima;
    QTimer _prazo;
};
