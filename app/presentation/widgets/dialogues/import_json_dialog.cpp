/*
 * Asks for pasted JSON, checks it and passes the resulting records to an import callback. Checking
 * happens in two stages: valider keeps the dialog open until the text decodes to a list, then
 * elementsImportes decodes it again after closing and requires each element to be an object.
 * Errors of the first stage appear inside the dialog; those of the second, like failures of the
 * import itself, go through afficherMessage.
 */
#include "app/presentation/widgets/dialogues/import_json_dialog.h"

#include <exception>
#include <utility>

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "platform/ui/dialogues.h"
#include "platform/values/erreur.h"
#include "platform/values/json_texte.h"
#include "platform/values/texte_erreur.h"
#include "platform/values/valeur.h"

namespace
{

Valeur decoder(const QString& texte)
{
    return depuisJsonTexte(texte.trimmed().toUtf8());
}

// The elements of the pasted list, each a map.
QList<Carte> elementsImportes(const QString& texte)
{
    const Valeur liste = decoder(texte);
    if (!liste.estListe())
        throw ErreurValeur(QStringLiteral("Le contenu doit être une liste JSON."));
    QList<Carte> elements;
    for (const Valeur& element : liste.liste()) {
        // The position is counted from 1: if the first two elements are objects and the third is a
        // number, elements holds 2 and the message names element 3. Throwing here means the
        // importer receives either the full list or nothing.
        if (!element.estCarte())
            throw ErreurValeur(
                QStringLiteral("L'élément %1 n'est pas un objet JSON.").arg(elements.size() + 1));
        elements.append(element.carte());
    }
    return elements;
}

class DialogueImportJson final : public QDialog
{
public:
    DialogueImportJson(const QString& titre, const QString& consigne, QWidget* parent)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("dialogueImportJson"));
        setWindowTitle(titre);
        auto* disposition = new QVBoxLayout(this);
        ajouterTitreDialogue(this, disposition);
        auto* texteConsigne = new QLabel(consigne, this);
        texteConsigne->setWordWrap(true);
        texteConsigne->setFixedWidth(600);
        appliquerStyleTexte(texteConsigne, AppTextStyles::texteLeger());
        disposition->addWidget(texteConsigne);
        disposition->addSpacing(12);
        m_texte = new QPlainTextEdit(this);
        m_texte->setObjectName(QStringLiteral("texteJson"));
        m_texte->setFixedWidth(600);
        // Room for twelve lines of the current font plus 12 pixels; a line spacing of 16 gives
        // 204.
        m_texte->setFixedHeight(m_texte->fontMetrics().lineSpacing() * 12 + 12);
        disposition->addWidget(m_texte);
        m_erreur = new QLabel(this);
        m_erreur->setObjectName(QStringLiteral("erreurImport"));
        m_erreur->setWordWrap(true);
        m_erreur->setFixedWidth(600);
        appliquerStyleTexte(m_erreur, AppTextStyles::texteLeger().avecCouleur(QColor(CouleursApp::erreur)));
        m_erreur->hide();
        disposition->addWidget(m_erreur);
        ajouterBoutonsDialogue(this, disposition, QStringLiteral("Importer"), [this] { valider(); });
        // Must follow ajouterBoutonsDialogue, which creates the button under the name "valider";
        // the result is dereferenced directly.
        findChild<QWidget*>(QStringLiteral("valider"))->setObjectName(QStringLiteral("importer"));
    }

    QString texte() const { return m_texte->toPlainText(); }

private:
    void valider()
    {
        // Success returns early; a wrong top-level type and a decoding exception both fall through
        // to show the error, leaving the pasted text in place for correction.
        try {
            if (decoder(texte()).estListe()) {
                accept();
                return;
            }
            m_erreur->setText(QStringLiteral("Le contenu doit être une liste JSON."));
        } catch (...) {
            m_erreur->setText(texteErreur(std::current_exception()));
        }
        m_erreur->show();
    }

    QPlainTextEdit* m_texte = nullptr;
    QLabel* m_erreur = nullptr;
};

} // namespace

// The by-value parameters live in the coroutine frame, so the callbacks and texts outlast each
// suspension.
QCoro::Task<> ouvrirDialogueImportJson(QWidget* contexte,
                                       QString consigne,
                                       std::function<QCoro::Task<int>(QList<Carte>)> importer,
                                       std::function<void(QString)> afficherMessage,
                                       QString titre)
{
    QPointer<DialogueImportJson> dialogue = new DialogueImportJson(titre, consigne, contexte);
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    // Null when the dialog was destroyed during the wait, for instance with its parent; there is
    // no text left to read.
    if (!dialogue)
        co_return;
    // The text is copied out before deletion is scheduled, because the dialog may be gone while
    // the import is suspended. Scheduling it before testing the answer frees the dialog on
    // cancellation too.
    const QString texte = dialogue->texte();
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return;
    QString message;
    // Awaiting inside the try also catches exceptions the importer throws after it has been
    // suspended.
    try {
        const int nombre = co_await importer(elementsImportes(texte));
        message = QString::number(nombre) + QStringLiteral(" élément(s) importé(s) avec succès.");
    } catch (...) {
        message = QStringLiteral("❌ Erreur lors de l'import : ") + texteErreur(std::current_exception());
    }
    afficherMessage(message);
}
