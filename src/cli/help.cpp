// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/help.h"

#include "base/ascii.h"
#include "base/messages.h"
#include "cli/kinds.h"
#include "cli/options.h"

#ifndef MIRVA_VERSION
#error "MIRVA_VERSION comes from the build"
#endif

namespace mirva::cli {

namespace {

// Adds spaces up to column and always at least one, so a line as long as the column or longer
// stays apart from what follows: a 12-character line gets 8 spaces to reach column 20, and a
// 25-character line gets one.
void pad_to(std::string& line, std::size_t column) {
    line.resize(std::max(line.size() + 1, column), ' ');
}

}  // namespace

std::string help_text() {
    // Each text is a message of its own, given in the user's language.
    std::string text(base::translate(
        "Uso: mirva [opciones] ORIGEN [DESTINO]\n"
        "Muestra ORIGEN, o lo convierte en DESTINO, que no debe existir. El tipo de cada\n"
        "fichero lo da su extension, en mayusculas o minusculas.\n"
        "Sin DESTINO, ORIGEN se muestra en una ventana o en la pantalla de la consola; donde\n"
        "no se puede, en el terminal (/dev/tty). Con --terminal, siempre en el terminal.\n"
        "Los mensajes siguen el idioma de LC_ALL, LC_MESSAGES, LANG y LANGUAGE (ingles con\n"
        "en_*; espanol en los demas). -h es --help.\n"
        "\n"
        "Opciones:\n"));
    // Each option row becomes "  NAME" or "  NAME=VALUE" and is padded to column 20 before its
    // help. The option name itself is never translated; only the value name and the help are.
    for (const OptionRow& row : option_table()) {
        std::string line = "  ";
        line += row.name;
        if (!row.value_name.empty()) {
            line += '=';
            line += base::translate(row.value_name);
        }
        pad_to(line, 20);
        text += line;
        text += base::translate(row.help);
        text += '\n';
    }
    text += base::translate(
        "  --to=TIPO           convierte cada ORIGEN en ORIGEN.TIPO (varios a la vez; los que\n"
        "                      ya existen se saltan; cada error en su linea, con su ORIGEN)\n"
        "  --into=CARPETA      con --to, escribe NOMBRE.TIPO en CARPETA\n");
    text += base::translate(
        "  --info              escribe lo que se lee de ORIGEN y como: tipo, bloque de la cinta\n"
        "                      o carga, maquina, banco, borde, miembro del archivo, ficheros\n"
        "                      del disco, tamano y colores de la imagen, parpadeo\n"
        "  --info=json         lo mismo, en un objeto JSON\n");
    text += base::translate("\nTipos (L: se lee, E: se escribe):\n");
    // Each kind row lists its extensions in lower case. Then comes an L at column 14 when the kind
    // can be read, an E at column 15 when it has a writer, and the description from column 18. For
    // JPEG, "  .jpg .jpeg" is 12 characters and is padded to 14; the L and a space bring it to 16,
    // and it is padded to 18.
    for (const KindRow& row : kind_table()) {
        std::string line = " ";
        for (std::string_view extension : row.extensions) {
            // Only a second extension slot is ever empty, and it is skipped, so no stray space is
            // added.
            if (!extension.empty()) {
                line += ' ';
                line += base::ascii_lower(extension);
            }
        }
        pad_to(line, 14);
        line += is_source_kind(row.kind) ? base::translate("L") : " ";
        line += row.write != nullptr ? base::translate("E") : " ";
        pad_to(line, 18);
        text += line;
        text += base::translate(row.description);
        text += '\n';
    }
    return text;
}

// MIRVA_VERSION is a string the build defines; without it the #error above stops compilation.
std::string version_text() {
    return std::string("mirva ") + MIRVA_VERSION + "\n";
}

}  // namespace mirva::cli
