// The answer's total while the supplier types (price times quantity available, pt-BR numbers).
(function () {
  'use strict';
  var form = document.querySelector('form.resposta');
  var out = document.getElementById('total');
  if (!form || !out) return;
  function number(text) {
    var t = (text || '').trim();
    if (!/^\d{1,3}(\.\d{3})*(,\d+)?$|^\d+(,\d+)?$/.test(t)) return NaN;
    return parseFloat(t.replace(/\./g, '').replace(',', '.'));
  }
  function update() {
    var total = 0, ok = true;
    var n = parseInt(form.elements['itens'].value, 10) || 0;
    for (var i = 0; i < n; i++) {
      var p = form.elements['preco_' + i], q = form.elements['qtd_' + i];
      if (!p || !q || (!p.value.trim() && !q.value.trim())) continue;
      var pv = number(p.value), qv = number(q.value);
      if (isNaN(pv) || isNaN(qv)) { ok = false; continue; }
      total += pv * qv;
    }
    out.textContent = ok ? total.toLocaleString('pt-BR', { minimumFractionDigits: 2, maximumFractionDigits: 2 }) : '—';
  }
  form.addEventListener('input', update);
  update();
})();
