#pragma once

#include <map>
#include <optional>
#include <set>

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include "platform/economie/groupes_reseau.h"
#include "platform/values/valeur.h"

class AppTextField;
class Conteneur;
class PuceChoix;
class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class PrimaryButton;

// One country's override editor: a card per parameter group ("carte_<group>") with "Comme le global"
// ("global_<group>") / "Propres à ce pays" ("propre_<group>"), the type list ("type_<group>"), a field per
// value (named by its text key), "Retirer la surcharge de ce pays" ("retirer_<group>"); the messages
// ("erreurPays", "succesPays") and "Enregistrer le barème de <name>" ("enregistrerPays"). Loads the
// country at start and after each save.
class ConfigReseauPaysEditeur final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfigReseauPaysEditeur)

public:
    ConfigReseauPaysEditeur(Conteneur& conteneur,
                            QString code,
                            QString nom,
                            std::optional<Carte> globalPublic,
                            std::optional<Carte> globalPrive,
                            QWidget* parent = nullptr);

    const QString& code() const { return m_code; }

private:
    struct CarteGroupe {
        QFrame* cadre = nullptr;
        PuceChoix* global = nullptr;
        PuceChoix* propre = nullptr;
        QLabel* retrait = nullptr;
        QComboBox* type = nullptr;
        QList<AppTextField*> champs;
        QPushButton* retirer = nullptr;
    };

    void construireCarte(const DefinitionGroupe& groupe, QWidget* parent);
    QString referenceGlobale(const DefinitionGroupe& groupe) const;
    std::optional<Valeur> valeurGlobale(const DefinitionGroupe& groupe, const ChampGroupe& champ) const;
    void choisir(GroupeReseau groupe, bool propre);
    void actualiser();
    QCoro::Task<> charger();
    QCoro::Task<> enregistrer();

    Conteneur& m_conteneur;
    QString m_code;
    QString m_nom;
    std::optional<Carte> m_globalPublic;
    std::optional<Carte> m_globalPrive;
    std::map<GroupeReseau, CarteGroupe> m_cartes;
    std::map<GroupeReseau, QString> m_types;
    std::set<GroupeReseau> m_stockes;
    std::set<GroupeReseau> m_propres;
    bool m_chargement = false;
    bool m_envoi = false;
    std::optional<QString> m_erreur;
    std::optional<QString> m_succes;

    QWidget* m_contenu = nullptr;
    QProgressBar* m_indicateurChargement = nullptr;
    QLabel* m_messageErreur = nullptr;
    QLabel* m_messageSucces = nullptr;
    PrimaryButton* m_bouton = nullptr;
    QProgressBar* m_indicateurEnvoi = nullptr;
};
