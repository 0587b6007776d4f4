#pragma once

#include <optional>

#include <QDialog>
#include <QList>
#include <QString>

#include "app/presentation/widgets/champs/search_select_item.h"

class BoutonApp;
class PuceChoix;
class SearchSelectField;

// A signatory being chosen on the contract form.
struct SignataireEnCours {
    QString type; // "client" or "employe"
    QString personneId;
    QString nom;
    qint64 niveau = 1;
};

// "Ajouter un signataire": the type chips "typeClient" / "typeCollaborateur", the picker "choixPersonne"
// over the clients or the collaborators offered (no creation), the level chips "niveau1" / "niveau2"
// (level 2 for a client only), "annuler" and "ajouter" (enabled once a person is chosen). Accepted, it
// holds the entry.
class DialogueAjoutSignataire final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueAjoutSignataire)

public:
    DialogueAjoutSignataire(QList<SearchSelectItem> clients,
                            QList<SearchSelectItem> collaborateurs,
                            QWidget* parent = nullptr);

    const std::optional<SignataireEnCours>& entree() const { return m_entree; }

private:
    void choisirType(const QString& type);
    void rafraichir();

    QList<SearchSelectItem> m_clients;
    QList<SearchSelectItem> m_collaborateurs;
    QString m_type = QStringLiteral("client");
    std::optional<QString> m_personne;
    qint64 m_niveau = 1;
    std::optional<SignataireEnCours> m_entree;

    PuceChoix* m_client = nullptr;
    PuceChoix* m_collaborateur = nullptr;
    SearchSelectField* m_choix = nullptr;
    PuceChoix* m_niveau1 = nullptr;
    PuceChoix* m_niveau2 = nullptr;
    BoutonApp* m_ajouter = nullptr;
};
