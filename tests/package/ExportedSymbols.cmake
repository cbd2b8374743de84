# Run by CTest in script mode (tests/package/CMakeLists.txt): fails when the shared library
# exports a name beyond the documented surface.
#
# A symbol passes when it belongs to one of the names below (their members, their typeinfo,
# vtables and thunks), or is an instantiation of a template of Qt or the standard library, and
# every project name it mentions is one of the names below or one of the types their headers
# declare. So DecodePng, Detail::RotateRowAvx2, SetKernelThreadCount or WidgetPrivate::Load
# fail it, and so would std::function<void(Vorlane::TFormPrivate*)>.
cmake_minimum_required(VERSION 3.25)

# What a program may call: the two faces, the version, the control and the classes its header
# needs, the errors LoadFromFile raises, and what the QML plugin takes from the library.
set(owners
    Widget PictureFile runtimeVersion runtimeVersionNumber
    TVorlane TurnEngine TGraphicControl TControl TComponent TObject TDragObject TDragDockObject TSizeConstraints
    TSizeConstraintsValue AlignControls
    TGraphic TRasterImage TPicture TBitmap TCanvas TPen TBrush ColorToRGB ToQColor FromQColor
    PixelBuffer RefusedAllocation LastRefusedAllocation ReleasePooledBlocks
    Exception EInvalidGraphic EInvalidGraphicOperation EOutOfResources ExceptionMessage
    BufferToPremultipliedImage)
# Types of those headers that appear only in the signatures of the names above.
set(mentioned
    TForm TRect TPoint TShiftStateFlag TMouseButton TDragState TProgressStage TDevicePixels
    TComponentStateFlag TControlStyleFlag TShownBuffer TRebuildCounters)

list(JOIN owners "|" owner_alternatives)
list(JOIN mentioned "|" mentioned_alternatives)
# The owners as the Itanium ABI spells them inside a mangled name (7Vorlane6Widget).
set(mangled_owners "")
foreach(owner IN LISTS owners)
    string(LENGTH "${owner}" length)
    list(APPEND mangled_owners "${length}${owner}")
endforeach()
list(JOIN mangled_owners "|" mangled_alternatives)
set(owner_regex "^Vorlane::(${owner_alternatives})($|[^A-Za-z0-9_])")
set(name_regex "^Vorlane::(${owner_alternatives}|${mentioned_alternatives})$")

# Sets ${out} to the reason symbol is refused, or to "" when it passes.
function(refusal symbol out)
    set(${out} "" PARENT_SCOPE)
    if(symbol MATCHES "^(__bss_start|_edata|_end|_init|_fini)$")
        return()
    endif()
    # AddressSanitizer's indicator beside an exported global, named by the global's mangled name.
    if(symbol MATCHES "^__odr_asan[._]")
        if(NOT symbol MATCHES "^__odr_asan[._]_ZN7Vorlane(${mangled_alternatives})[0-9]")
            set(${out} "a sanitizer's indicator of an undocumented global" PARENT_SCOPE)
        endif()
        return()
    endif()
    string(REGEX REPLACE "^(typeinfo name for|typeinfo for|vtable for|VTT for|construction vtable for|non-virtual thunk to|virtual thunk to|guard variable for) " "" owner "${symbol}")
    # A function template's instantiation starts with its return type.
    string(REGEX REPLACE "^[A-Za-z_][A-Za-z0-9_:]*[*&]* +([A-Za-z_])" "\\1" owner "${owner}")
    # A template of another library, instantiated for the project's types, is vague linkage the
    # compiler emits wherever it is used, and so are the typeinfo of Qt's classes; the project's
    # types such a symbol names are checked below.
    if(NOT owner MATCHES "^(std::|__gnu_cxx::|QtPrivate::|Q[A-Za-z0-9_]*($|<|::)|q[A-Z][A-Za-z0-9_]*<)"
            AND NOT owner MATCHES "${owner_regex}")
        set(${out} "not a documented name" PARENT_SCOPE)
        return()
    endif()
    string(REGEX MATCHALL "Vorlane::[A-Za-z0-9_]+" names "${symbol}")
    foreach(name IN LISTS names)
        if(NOT name MATCHES "${name_regex}")
            set(${out} "names ${name}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

# The rule itself refuses what the library once exported.
foreach(bad
        "Vorlane::DecodePng(QByteArray const&)"
        "Vorlane::Detail::RotateRowAvx2(int)"
        "Vorlane::SetKernelThreadCount(int)"
        "Vorlane::SetKernelAvx2Allowed(bool)"
        "Vorlane::SetAllocationFailureHook(std::function<bool (int, int)>)"
        "Vorlane::WidgetPrivate::Load(QString const&)"
        "Vorlane::TFormatted::Width() const"
        "typeinfo for Vorlane::TForm"
        "std::any::_Manager_external<Vorlane::TButton*>::_S_manage()"
        "void* std::__any_caster<Vorlane::TTimer>(std::any const*)"
        "int Vorlane::DecodeIcon<int>(QByteArray const&)"
        "__odr_asan._ZN7Vorlane5TForm16staticMetaObjectE")
    refusal("${bad}" why)
    if(why STREQUAL "")
        message(FATAL_ERROR "the check lets through ${bad}")
    endif()
endforeach()

execute_process(COMMAND ${NM} -D --defined-only --demangle ${LIBRARY}
    RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${err}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(refused "")
set(count 0)
foreach(line IN LISTS lines)
    # "<address> <type> <name>"
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" symbol "${line}")
    math(EXPR count "${count} + 1")
    refusal("${symbol}" why)
    if(NOT why STREQUAL "")
        string(APPEND refused "  ${symbol}: ${why}\n")
    endif()
endforeach()
message(STATUS "${LIBRARY} exports ${count} symbols")
if(count LESS 100)
    message(FATAL_ERROR "only ${count} symbols read from ${LIBRARY}: the listing was not understood")
endif()
if(NOT refused STREQUAL "")
    message(FATAL_ERROR "the library exports names beyond the documented surface:\n${refused}")
endif()
