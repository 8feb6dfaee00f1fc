#include "core/widgets/leitor_cracha.h"

#include "core/helper/logging.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// What a reader set to another keyboard layout types for the digits 0-9: with Shift held (US and
// Brazilian ABNT2 layouts: "¨" is Shift+6 on ABNT2), or on a French AZERTY number row.
const QString kDeslocadosUS = QStringLiteral(")!@#$%^&*(");
const QString kDeslocadosABNT2 = QStringLiteral(")!@#$%\u00A8&*(");
const QString kAzerty = QStringLiteral("\u00E0&\u00E9\"'(-\u00E8_\u00E7");

// The text as a reader in each of those layouts meant it (upper case, digits for their keys).
QStringList variantes(const QString &texto)
{
    QStringList out{texto.toUpper()};
    for (const QString *tabela : {&kDeslocadosUS, &kDeslocadosABNT2, &kAzerty}) {
        QString v;
        v.reserve(texto.size());
        for (QChar c : texto) {
            const qsizetype i = tabela->indexOf(c);
            v.append(i >= 0 ? QChar(u'0' + static_cast<char16_t>(i)) : c.toUpper());
        }
        out.append(v);
    }
    return out;
}

} // namespace

LeitorCracha::LeitorCracha(QObject *parent) : QObject(parent)
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ORVANTO_LEITOR_INTERVALO_MS", &ok);
    if (ok && ms > 0) {
        _intervaloMs = ms;
    }
    const QString formato = qEnvironmentVariable("ORVANTO_FORMATO_CRACHA");
    setFormato(formato.isEmpty() ? formatoPadrao() : formato);
    _prazo.setSingleShot(true);
    connect(&_prazo, &QTimer::timeout, this, [this] { devolver(); });
}

LeitorCracha::~LeitorCracha() { setAtivo(false); }

void LeitorCracha::setAtivo(bool ativo)
{
    if (ativo == _ativo) {
        return;
    }
    _ativo = ativo;
    OLOG(lcApp) << (ativo ? QStringLiteral("🪪 [LEITOR] ouvindo o leitor de crachá")
                          : QStringLiteral("🪪 [LEITOR] leitor de crachá em pausa"));
    if (ativo) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        devolver();
    }
}

void LeitorCracha::setFormato(const QString &expressao)
{
    _formato = QRegularExpression(QRegularExpression::anchoredPattern(expressao),
                                  QRegularExpression::CaseInsensitiveOption);
}

QString LeitorCracha::codigoDe(const QString &texto) const
{
    for (const QString &v : variantes(texto)) {
        if (_formato.match(v).hasMatch()) {
            return v;
        }
    }
    return {};
}

bool LeitorCracha::podeSerCracha(const QString &texto) const
{
    for (const QString &v : variantes(texto)) {
        const auto m = _formato.match(v, 0, QRegularExpression::PartialPreferCompleteMatch);
        if (m.hasMatch() || m.hasPartialMatch()) {
            return true;
        }
    }
    return false;
}

bool LeitorCracha::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || _reenviando) {
        return false;
    }
    // A key travels from the control with the keyboard up to its parents: it is heard once, at
    // the control it was meant for.
    auto *alvo = qobject_cast<QWidget *>(watched);
    if (!alvo) {
        return false;
    }
    // The control with the keyboard: the application's, or (no window active, as on a display
    // without a window manager) the one its window gives keys to.
    QWidget *foco = QApplication::focusWidget();
    if (!foco) {
        foco = alvo->window()->focusWidget();
    }
    // (A key sent to a window that has no active control is heard there.)
    if (alvo != foco && !(alvo->isWindow() && !QApplication::focusWidget())) {
        return false;
    }
    return tecla(alvo, static_cast<QKeyEvent *>(event));
}

bool LeitorCracha::tecla(QWidget *alvo, QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Shift:
    case Qt::Key_CapsLock:
    case Qt::Key_AltGr:
        // A reader holds Shift for capitals as a person does: it neither ends nor starts a burst.
        return false;
    default:
        break;
    }
    // Readers end with Return, keypad Enter or a line feed, as they are set up.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
                       e->text() == QLatin1String("\n") || e->text() == QLatin1String("\r");
    const bool comando = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString texto = e->text();
    const bool imprimivel = !texto.isEmpty() && texto.at(0).isPrint();
    const bool aTempo = !_retidas.empty() && _ultima.isValid() && _ultima.elapsed() <= _intervaloMs;
    if (!_retidas.empty() && !aTempo) {
        devolver(); // too slow: a person typing
    }
    if (e->isAutoRepeat() || comando || (!imprimivel && !enter)) {
        devolver();
        return false;
    }
    if (enter) {
        if (_retidas.empty()) {
            return false;
        }
        QString lidoTexto;
        for (const Tecla &t : _retidas) {
            lidoTexto += t.text;
        }
        const QString codigo = codigoDe(lidoTexto);
        if (!codigo.isEmpty()) {
            _retidas.clear();
            _prazo.stop();
            OLOG(lcApp) << QStringLiteral("🪪 [LEITOR] Crachá lido: ") + codigo;
            Q_EMIT lido(codigo);
            return true;
        }
        if (lidoTexto.size() >= kMinimoCaracteres) {
            // A reader's burst that is no badge: typed nowhere, named.
            _retidas.clear();
            _prazo.stop();
            OLOG(lcApp) << QStringLiteral("🪪 [LEITOR] Leitura não reconhecida: ") + lidoTexto;
            Q_EMIT leituraInvalida(lidoTexto);
            return true;
        }
        devolver();
        return false;
    }
    // Held only while it may still be a read: the start of a badge, or a burst already long and
    // fast enough to be a reader's (in a layout that made it something else). Anything else goes
    // to its control at once.
    QString ate;
    for (const Tecla &t : _retidas) {
        ate += t.text;
    }
    ate += texto;
    if (!podeSerCracha(ate) && static_cast<int>(_retidas.size()) < kMinimoCaracteres - 1) {
        devolver();
        return false;
    }
    _retidas.push_back(Tecla{e->key(), e->modifiers(), texto, alvo});
    _ultima.start();
    _prazo.start(_intervaloMs + 1);
    return true;
}

void LeitorCracha::devolver()
{
    _prazo.stop();
    if (_retidas.empty()) {
        return;
    }
    const std::vector<Tecla> retidas = std::exchange(_retidas, {});
    _reenviando = true;
    for (const Tecla &t : retidas) {
        QWidget *alvo = t.alvo ? t.alvo.data() : QApplication::focusWidget();
        if (!alvo) {
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, t.key, t.modifiers, t.text);
        QCoreApplication::sendEvent(alvo, &press);
        QKeyEvent release(QEvent::KeyRelease, t.key, t.modifiers, t.text);
        QCoreApplication::sendEvent(alvo, &release);
    }
    _reenviando = false;
}
