#include "tests/support/tests_regroupes.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace
{

struct TestEnregistre {
    talvo::tests::LanceurTest lanceur;
    const char* fichier;
};

std::map<std::string, TestEnregistre>& registre()
{
    static std::map<std::string, TestEnregistre> tests;
    return tests;
}

std::string nomTest(const std::string& fichier)
{
    const auto debut = fichier.find_last_of('/') + 1;
    return fichier.substr(debut, fichier.find_last_of('.') - debut);
}

} // namespace

bool talvo::tests::enregistrerTest(const char* fichier, LanceurTest lanceur)
{
    return registre().emplace(nomTest(fichier), TestEnregistre{lanceur, fichier}).second;
}

// "programme test_x [arguments de QTest]": runs test_x.cpp's class under the name test_x.
int main(int argc, char** argv)
{
    const auto test = argc > 1 ? registre().find(argv[1]) : registre().end();
    if (test == registre().end()) {
        std::fprintf(stderr, "Usage: %s TEST [arguments de QTest]\nTests :\n", argv[0]);
        for (const auto& [nom, enregistre] : registre())
            std::fprintf(stderr, "  %s\n", nom.c_str());
        return 2;
    }
    // Its settings and data folders are those the test's own program would have.
    QCoreApplication::setApplicationName(QString::fromStdString(test->first));
    argv[1] = argv[0];
    return test->second.lanceur(argc - 1, argv + 1, test->second.fichier);
}
