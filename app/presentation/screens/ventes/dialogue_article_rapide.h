#pragma once

#include <optional>

#include <QDialog>
#include <QList>
#include <QString>

#include "app/data/local/tables/articles_table.h"
#include "app/data/models/catalogue/app_config_tva.h"
#include "platform/values/valeur.h"

class AppTextField;
class Conteneur;
class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;
class SearchSelectField;

// "Créer un nouvel article" at the till: name, type chips ("choixPhysique", "choixService",
// "choixCombinaison"), sale price, then by type the initial quantity and purchase price, the fixed
// duration, or the rental and the components. The state is shared by the three types. "Créer" checks the
// name and price, the components and the rental duration ("erreurDialogue") and closes accepted.
class DialogueArticleRapide final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueArticleRapide)

public:
    struct Parametres {
        QString nom;
        AppConfigTva configTva;
        QList<ArticlesTableData> articlesActifs;
        bool voirPrixAchat = false;
        bool creerCategorie = false;
        QString boutiqueId;
        QString auteurUid;
    };

    DialogueArticleRapide(Conteneur& conteneur, Parametres parametres, QWidget* parent = nullptr);

    QString type() const { return m_type; }
    QString nom() const;
    std::optional<Nombre> prix() const;
    std::optional<Nombre> quantiteInitiale() const;
    // The typed purchase price (1 when not a number), 1 without the permission.
    Nombre prixAchat() const;
    std::optional<QString> categorieId() const { return m_categorieId; }
    // The typed duration when "Avec durée fixe" is ticked and it is a number.
    std::optional<Nombre> dureeMinutes() const;
    bool estLocation() const;
    std::optional<Nombre> dureeLocation() const;
    QString uniteDureeLocation() const;
    // One map per component: article_id, nom_composant, quantite (1 when not a number), est_service.
    QList<Carte> composants() const;

private:
    void choisirType(const QString& type);
    void dessinerComposants();
    void valider();
    const ArticlesTableData* article(const QString& id) const;

    Parametres m_parametres;
    QString m_type = QStringLiteral("physique");
    std::optional<QString> m_categorieId;
    QStringList m_composants;
    QList<QString> m_quantitesComposants;

    AppTextField* m_nom = nullptr;
    AppTextField* m_prix = nullptr;
    QWidget* m_blocPhysique = nullptr;
    AppTextField* m_quantiteInitiale = nullptr;
    AppTextField* m_prixAchat = nullptr;
    QWidget* m_blocService = nullptr;
    QCheckBox* m_caseDuree = nullptr;
    AppTextField* m_dureeMinutes = nullptr;
    QWidget* m_blocCombinaison = nullptr;
    QCheckBox* m_caseLocation = nullptr;
    QWidget* m_ligneLocation = nullptr;
    AppTextField* m_dureeLocation = nullptr;
    QComboBox* m_uniteLocation = nullptr;
    QVBoxLayout* m_listeComposants = nullptr;
    SearchSelectField* m_ajouterComposant = nullptr;
    QLabel* m_erreur = nullptr;
};
