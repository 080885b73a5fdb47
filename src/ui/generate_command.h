#pragma once

#include "ui/url_window.h"

namespace gerador {

// What pressing "Gerar URL" does (the body of btnURLClick):
//  1. clear the output box;
//  2. read the five edits, IP, Porta, Usuario, Senha, Canal, in that order;
//  3. read the manufacturer position; exactly -1 moves the focus to the manufacturer list;
//  4. read it again; a negative position stops here, the output box left empty;
//  5. for a position of the manufacturer table (kManufacturers) read the stream position,
//     compose, and set the output to the address; any other position stops with the output box
//     empty.
// An error raised while composing (only an allocation failure) leaves the output box as step 1
// left it and passes on unchanged to the caller.
void GenerateURL(URLWindow& window);

}  // namespace gerador
