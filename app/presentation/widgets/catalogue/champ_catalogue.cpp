/*
 * Keeps the field's entries current through a subscription to a stream, and on request opens a
 * dialog over one snapshot of that stream. The waits may outlast the field or the dialog, so both
 * are held by QPointer and tested after the waits.
 */
#include "app/presentation/widgets/catalogue/champ_catalogue.h"

#include "platform/ui/dialogues.h"

ChampCatalogue::ChampCatalogue(const QString& libelle,
                               const QString& placeholder,
                               Flux<QList<SearchSelectItem>> entrees,
                               bool ajoutPermis,
                               DialogueCatalogue::Ajout ajout,
                               QWidget* parent)
    : SearchSelectField(libelle, QStringLiteral("fleche_bas"), parent)
    , m_entrees(std::move(entrees))
    , m_ajoutPermis(ajoutPermis)
    , m_ajout(std::move(ajout))
{
    definirPlaceholder(placeholder);
    QPointer<ChampCatalogue> moi(this);
    m_abonnement = m_entrees.ecouter([moi](const QList<SearchSelectItem>& liste) {
        if (moi)
            moi->definirItems(liste);
    });
}

QCoro::Task<> ChampCatalogue::ouvrirDialogue()
{
    // m_ouverture covers the wait for the list and m_dialogue the time the dialog is open, so
    // repeated taps open one dialog.
    if (m_ouverture || m_dialogue)
        co_return;
    QPointer<ChampCatalogue> moi(this);
    m_ouverture = true;
    std::optional<QList<SearchSelectItem>> entrees;
    try {
        entrees = co_await m_entrees.premier();
    } catch (...) {
        entrees.reset();
    }
    if (!moi)
        co_return;
    m_ouverture = false;
    if (!entrees || !isVisible())
        co_return;
    QPointer<DialogueCatalogue> dialogue = new DialogueCatalogue(*entrees, m_ajoutPermis, m_ajout, this);
    m_dialogue = dialogue;
    const int resultat = co_await ouvrirEtAttendre(dialogue.data());
    if (!moi || !dialogue)
        co_return;
    // Copied before deleteLater so that the signal does not depend on the dialog.
    const std::optional<QString> id = dialogue->idChoisi();
    m_dialogue.clear();
    dialogue->deleteLater();
    if (resultat == QDialog::Accepted && id)
        emit idChoisi(*id);
}
