# Joins the layout fragments (FRAGMENTS, separated by '|') into OUT, in the order given.
string(REPLACE "|" ";" fragments "${FRAGMENTS}")
set(content "")
foreach(fragment ${fragments})
  file(READ ${fragment} text)
  string(APPEND content "${text}")
endforeach()
file(WRITE ${OUT}.tmp "${content}")
file(RENAME ${OUT}.tmp ${OUT})
