#pragma once
// The host framework in one include, for screens that use most of it:
//   prompts.h          message boxes and modal screens through one service (tests script it)
//   handlers.h         handler dispatch: silent aborts, the error display, HostApplication
//   messages.h         TMessages, a screen's message table
//   consiste.h         MensErro, PictPess, FloatMaskOut, MaxNumber, CheckResultServ, IndiceCol and
//                      the platform's format, string and week routines
//   form.h             Form, the screen every base screen derives from; Hourglass
//   basescreens.h      TfrmRotiGeral, ToolbarScreen, TfrmPadraoSimples
//   padraogrid.h       TfrmPadraoGrid, TfrmDadosGerRel (report/reportdesigner.h: the designer slot)
//   dbgrid.h           DBGrid, the data-aware grid; dbtext.h: DBText, a label bound to a field
//   search.h           PesquisaLista, Procura, TBtnPesquisa, ValidEx
//   maskedit.h         MaskEdit and the edit-mask notation; dateeditplus.h, numberedit.h,
//                      spinedit.h, buttons.h: the other edits and buttons
//   focuswatch.h       enter and exit of controls and panels
//   progressanimation.h  ActiveShowAvi, DeactiveShowAvi
//   kavrel.h           login data, DBPict, LoadBPL, MsgEventForm
//   adoibquery.h       dtmDBGeral, TADOIBQuery, Dados_Produto
// Tests add framework/promptscript.h.
#include "framework/adoibquery.h"
#include "framework/basescreens.h"
#include "framework/buttons.h"
#include "framework/consiste.h"
#include "framework/dateeditplus.h"
#include "framework/dbgrid.h"
#include "framework/dbtext.h"
#include "framework/focuswatch.h"
#include "framework/form.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/maskedit.h"
#include "framework/messages.h"
#include "framework/numberedit.h"
#include "framework/padraogrid.h"
#include "framework/progressanimation.h"
#include "framework/prompts.h"
#include "framework/search.h"
#include "framework/spinedit.h"
